// Start at login: the autostart entry and the scheduled task's command line as data, the Linux
// entry written into a configuration folder of the test's own, and the settings row's rule that
// the choice is stored only once the system holds it.
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "platform/start_at_login.h"
#include "settings/start_at_login_setting.h"
#include "support/await.h"
#include "support/vpn_test_support.h"

using namespace orvex;
using namespace orvex::start_at_login;

class TestStartAtLogin : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void autostartExecLine_data() {
    QTest::addColumn<QString>("executable");
    QTest::addColumn<QString>("exec");
    QTest::newRow("plain path") << "/usr/bin/OrvexProxy"
                                << "Exec=/usr/bin/OrvexProxy --at-login";
    QTest::newRow("space in a folder") << "/home/ann/My Apps/OrvexProxy"
                                       << "Exec=\"/home/ann/My Apps/OrvexProxy\" --at-login";
    QTest::newRow("quote, dollar and backquote") << "/opt/a\"b$c`d/OrvexProxy"
                                                 << "Exec=\"/opt/a\\\\\"b\\\\$c\\\\`d/OrvexProxy\" --at-login";
    QTest::newRow("backslash") << "/opt/back\\slash/OrvexProxy"
                               << "Exec=\"/opt/back\\\\\\\\slash/OrvexProxy\" --at-login";
    QTest::newRow("percent is no field code") << "/opt/100%/OrvexProxy"
                                              << "Exec=/opt/100%%/OrvexProxy --at-login";
    QTest::newRow("Cyrillic folder") << "/home/аня/OrvexProxy"
                                     << "Exec=/home/аня/OrvexProxy --at-login";
  }

  void autostartExecLine() {
    QFETCH(QString, executable);
    QFETCH(QString, exec);
    const auto entry = autostartEntry(executable);
    QVERIFY(entry);
    const QStringList lines = QString::fromUtf8(*entry).split(u'\n');
    QCOMPARE(lines.first(), QStringLiteral("[Desktop Entry]"));
    QVERIFY(lines.contains(QStringLiteral("Type=Application")));
    QVERIFY(lines.contains(QStringLiteral("Name=OrvexProxy")));
    QVERIFY(lines.contains(QStringLiteral("Terminal=false")));
    QCOMPARE(lines.filter(QRegularExpression(QStringLiteral("^Exec="))), QStringList{exec});
    // Exactly one line per key: nothing in the path starts a key of its own.
    QCOMPARE(lines.filter(QRegularExpression(QStringLiteral("^[A-Za-z-]+="))).size(), 6);
  }

  void autostartRefusesWhatBreaksTheFile_data() {
    QTest::addColumn<QString>("executable");
    QTest::newRow("line break") << "/tmp/x\nExec=/bin/evil";
    QTest::newRow("carriage return") << "/tmp/x\rExec=/bin/evil";
    QTest::newRow("empty") << "";
  }

  void autostartRefusesWhatBreaksTheFile() {
    QFETCH(QString, executable);
    QVERIFY(!autostartEntry(executable));
  }

  // The command lines the Windows client runs (schtasks from the system folder), as recorded.
  void scheduledTaskCommandLines_data() {
    QTest::addColumn<QString>("executable");
    QTest::addColumn<QStringList>("create");
    QTest::newRow("Program Files") << "C:/Program Files/OrvexProxy/OrvexProxy.exe"
                                   << QStringList{
                                          "/Create", "/F",
                                          "/TN",     "OrvexProxy",
                                          "/SC",     "ONLOGON",
                                          "/RL",     "HIGHEST",
                                          "/TR",     "\"C:\\Program Files\\OrvexProxy\\OrvexProxy.exe\" --at-login"};
    QTest::newRow("native separators already")
        << "D:\\Apps\\OrvexProxy.exe"
        << QStringList{"/Create", "/F",  "/TN",     "OrvexProxy", "/SC",
                       "ONLOGON", "/RL", "HIGHEST", "/TR",        "\"D:\\Apps\\OrvexProxy.exe\" --at-login"};
  }

  void scheduledTaskCommandLines() {
    QFETCH(QString, executable);
    QFETCH(QStringList, create);
#ifdef _WIN32
    QCOMPARE(createTaskArguments(executable), create);
#else
    // toNativeSeparators is the identity off Windows: compare in the Windows client's terms.
    QStringList expected = create;
    if (executable.contains(u'/')) expected.last().replace(u'\\', u'/');
    QCOMPARE(createTaskArguments(executable), expected);
#endif
    QCOMPARE(deleteTaskArguments(), (QStringList{"/Delete", "/F", "/TN", "OrvexProxy"}));
  }

  // The command line as the Windows client prints it before it runs schtasks, quoted as Windows
  // splits a command line again.
  void windowsCommandLineText_data() {
    QTest::addColumn<QStringList>("command");
    QTest::addColumn<QString>("text");
    QTest::newRow("the task")
        << (QStringList{"C:\\Windows\\System32\\schtasks.exe"} +
            createTaskArguments(QStringLiteral("C:\\Program Files\\OrvexProxy\\OrvexProxy.exe")))
        << "C:\\Windows\\System32\\schtasks.exe /Create /F /TN OrvexProxy /SC ONLOGON /RL HIGHEST /TR "
           "\"\\\"C:\\Program Files\\OrvexProxy\\OrvexProxy.exe\\\" --at-login\"";
    QTest::newRow("its removal") << (QStringList{"schtasks.exe"} + deleteTaskArguments())
                                 << "schtasks.exe /Delete /F /TN OrvexProxy";
    QTest::newRow("backslashes before the closing quote")
        << QStringList{"tool.exe", "C:\\My Dir\\", "a\\b"} << "tool.exe \"C:\\My Dir\\\\\" a\\b";
    QTest::newRow("empty argument") << QStringList{"tool.exe", ""} << "tool.exe \"\"";
  }

  void windowsCommandLineText() {
    QFETCH(QStringList, command);
    QFETCH(QString, text);
    QCOMPARE(windowsCommandLine(command.first(), command.mid(1)), text);
  }

#ifndef _WIN32
  // The entry goes into the user's configuration folder ($XDG_CONFIG_HOME) and leaves it again.
  void linuxEntryIsWrittenAndRemoved() {
    QTemporaryDir home;
    const QByteArray config = QDir(home.path()).filePath(QStringLiteral("config")).toLocal8Bit();
    const QByteArray before = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", config);
    const QString path = QString::fromLocal8Bit(config) + QStringLiteral("/autostart/orvexproxy.desktop");
    const QString executable = QStringLiteral("/opt/Orvex Proxy/OrvexProxy");

    QCOMPARE(test::runTask(apply(true, executable)), std::nullopt);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), *autostartEntry(executable));
    file.close();
    // Again, for a program that moved: the entry names the new place.
    QCOMPARE(test::runTask(apply(true, QStringLiteral("/usr/bin/OrvexProxy"))), std::nullopt);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().contains("Exec=/usr/bin/OrvexProxy --at-login"));
    file.close();

    QCOMPARE(test::runTask(apply(false, executable)), std::nullopt);
    QVERIFY(!QFile::exists(path));
    QCOMPARE(test::runTask(apply(false, executable)), std::nullopt);

    // A folder that cannot be made is reported, not taken for done.
    QFile blocker(QString::fromLocal8Bit(config) + QStringLiteral("/autostart"));
    QVERIFY(QDir(QString::fromLocal8Bit(config) + QStringLiteral("/autostart")).removeRecursively());
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const auto failure = test::runTask(apply(true, executable));
    QVERIFY(failure);
    QVERIFY2(failure->contains(QStringLiteral("autostart")), qPrintable(*failure));
    qputenv("XDG_CONFIG_HOME", before);
  }
#endif

  // The row stores the choice only when the system took it; a failure keeps the old choice and
  // says why.
  void settingFollowsTheSystem_data() {
    QTest::addColumn<bool>("systemRefuses");
    QTest::newRow("system takes it") << false;
    QTest::newRow("system refuses") << true;
  }

  void settingFollowsTheSystem() {
    QFETCH(bool, systemRefuses);
    test::TestSettings settings;
    QList<bool> asked;
    StartAtLoginSetting setting(*settings.settings, [&](bool on) -> QCoro::Task<std::optional<QString>> {
      asked << on;
      if (systemRefuses) co_return QStringLiteral("Access is denied.");
      co_return std::nullopt;
    });
    QVERIFY(!setting.enabled());
    QCOMPARE(test::runTask(setting.change(true)), !systemRefuses);
    QCOMPARE(asked, QList<bool>{true});
    QCOMPARE(setting.enabled(), !systemRefuses);
    QCOMPARE(settings.settings->startAtLogin(), !systemRefuses);
    QCOMPARE(setting.failure(), systemRefuses ? QStringLiteral("Access is denied.") : QString());
    QVERIFY(!setting.busy());

    // At the next start an entry that should exist is made again; none is made for an option that is off.
    test::runTask(setting.refresh());
    QCOMPARE(asked, systemRefuses ? QList<bool>{true} : (QList<bool>{true, true}));
  }
};

QTEST_GUILESS_MAIN(TestStartAtLogin)
#include "tst_start_at_login.moc"

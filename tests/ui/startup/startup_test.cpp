#include <QDeadlineTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <QDir>
#include <QFile>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

namespace {

// A runtime directory of the test's own: the client's single-instance socket lives there, so a
// client the developer has open does not take the test's launches for second ones.
QString runtimeDirIn(const QTemporaryDir& home) {
  const QString dir = home.filePath(QStringLiteral("run"));
  QDir().mkpath(dir);
  QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  return dir;
}

QProcessEnvironment clientEnvironment(const QTemporaryDir& home) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("orvex.router.debug=true"));
  env.insert(QStringLiteral("HOME"), home.path());
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
  env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDirIn(home));
  return env;
}

// Reads the client's output until it contains `marker`, the client ends or the time is up.
bool readUntil(QProcess& client, QByteArray& output, const QByteArray& marker, int limitMs) {
  QDeadlineTimer deadline(limitMs);
  while (!output.contains(marker) && !deadline.hasExpired() && client.state() == QProcess::Running) {
    client.waitForReadyRead(200);
    output += client.readAll();
  }
  output += client.readAll();
  return output.contains(marker);
}

// What a client killed on the spot leaves: a socket file nobody listens on.
bool leaveDeadSocket(const QString& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0) return false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const QByteArray encoded = QFile::encodeName(path);
  if (size_t(encoded.size()) >= sizeof(address.sun_path)) return false;
  std::memcpy(address.sun_path, encoded.constData(), size_t(encoded.size()));
  const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
  ::close(fd);
  return bound && QFile::exists(path);
}

void endClient(QProcess& client) {
  if (client.state() == QProcess::NotRunning) return;
  ::kill(pid_t(client.processId()), SIGTERM);
  if (!client.waitForFinished(20000)) client.kill();
}

}  // namespace

// Starts the real client executable offscreen: it draws its first frame without a QML warning,
// and leaves in order when the session ends it.
class StartupTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void loadsTheRootWindowWithoutWarnings() {
    QTemporaryDir home;
    QProcess client;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("ORVEX_EXIT_AFTER_FIRST_FRAME"), QStringLiteral("1"));
    // A home of its own: the client must not read or write the developer's preferences.
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDirIn(home));
    client.setProcessEnvironment(env);
    client.start(QStringLiteral(ORVEX_CLIENT_EXECUTABLE), {});
    QVERIFY2(client.waitForStarted(10000), qPrintable(client.errorString()));
    if (!client.waitForFinished(60000)) {
      client.kill();
      QFAIL("the client did not draw a first frame within 60 s");
    }
    const QString output = QString::fromUtf8(client.readAllStandardError() + client.readAllStandardOutput());
    QCOMPARE(client.exitStatus(), QProcess::NormalExit);
    QVERIFY2(client.exitCode() == 0, qPrintable(output));
    QVERIFY2(output.contains(QStringLiteral("first frame after")), qPrintable(output));

    static const QRegularExpression qmlWarning(QStringLiteral(
        R"((qrc:|file:)\S+\.qml(:\d+)?(:\d+)?:|QQmlApplicationEngine failed|ReferenceError|TypeError|Binding loop)"));
    const auto match = qmlWarning.match(output);
    QVERIFY2(!match.hasMatch(), qPrintable(QStringLiteral("QML warning in the client's output:\n") + output));
  }

  // A desktop session ends a client with a signal; it must leave through its normal exit, which
  // is where the tunnel is taken down, and not die on the spot.
  void terminationSignalsEndTheClientInOrder_data() {
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGHUP") << int(SIGHUP);
  }

  void terminationSignalsEndTheClientInOrder() {
    QFETCH(int, signalNumber);
    QTemporaryDir home;
    QProcess client;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("orvex.router.debug=true"));
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDirIn(home));
    client.setProcessEnvironment(env);
    client.setProcessChannelMode(QProcess::MergedChannels);
    client.start(QStringLiteral(ORVEX_CLIENT_EXECUTABLE), {});
    QVERIFY2(client.waitForStarted(10000), qPrintable(client.errorString()));
    QByteArray output;
    QDeadlineTimer deadline(60000);
    while (!output.contains("[AppRouter] go") && !deadline.hasExpired() && client.state() == QProcess::Running) {
      client.waitForReadyRead(200);
      output += client.readAll();
    }
    QVERIFY2(output.contains("[AppRouter] go"), output.constData());

    ::kill(pid_t(client.processId()), signalNumber);
    if (!client.waitForFinished(20000)) {
      client.kill();
      QFAIL("the client did not leave after the signal");
    }
    QCOMPARE(client.exitStatus(), QProcess::NormalExit);
    QCOMPARE(client.exitCode(), 0);
  }

  // A second launch of the same user finds the running client, asks it to show its window and
  // leaves; the first one carries on.
  void secondLaunchHandsOverAndLeaves() {
    QTemporaryDir home;
    const QProcessEnvironment env = clientEnvironment(home);
    QProcess first;
    first.setProcessEnvironment(env);
    first.setProcessChannelMode(QProcess::MergedChannels);
    first.start(QStringLiteral(ORVEX_CLIENT_EXECUTABLE), {});
    QVERIFY2(first.waitForStarted(10000), qPrintable(first.errorString()));
    QByteArray firstOutput;
    QVERIFY2(readUntil(first, firstOutput, "[AppRouter] go", 60000), firstOutput.constData());

    QProcess second;
    second.setProcessEnvironment(env);
    second.setProcessChannelMode(QProcess::MergedChannels);
    second.start(QStringLiteral(ORVEX_CLIENT_EXECUTABLE), {});
    QVERIFY2(second.waitForStarted(10000), qPrintable(second.errorString()));
    // The first one answers from its event loop, which this test must not block meanwhile.
    QByteArray secondOutput;
    QDeadlineTimer deadline(30000);
    while (second.state() != QProcess::NotRunning && !deadline.hasExpired()) {
      second.waitForFinished(100);
      first.waitForReadyRead(50);
      firstOutput += first.readAll();
    }
    secondOutput += second.readAll();
    if (second.state() != QProcess::NotRunning) {
      second.kill();
      second.waitForFinished();
      endClient(first);
      QFAIL(qPrintable(QStringLiteral("the second launch kept running:\n") + QString::fromUtf8(secondOutput)));
    }
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QVERIFY2(secondOutput.contains("handed over to the running client"), secondOutput.constData());
    // It left before building a window of its own.
    QVERIFY2(!secondOutput.contains("[AppRouter] go"), secondOutput.constData());

    const bool raised = readUntil(first, firstOutput, "raised by a second launch", 10000);
    QCOMPARE(first.state(), QProcess::Running);
    endClient(first);
    QVERIFY2(raised, firstOutput.constData());
    QCOMPARE(first.exitCode(), 0);
  }

  // Two launches at once while building the window takes longer than one hand-over waits: the
  // one that got the guard becomes the client, the other keeps asking it until it answers, and
  // never removes its socket or starts beside it.
  void twoLaunchesAtOnceMakeOneClient() {
    QTemporaryDir home;
    QProcessEnvironment env = clientEnvironment(home);
    env.insert(QStringLiteral("ORVEX_DELAY_WINDOW_MS"), QStringLiteral("5000"));
    QProcess launches[2];
    QByteArray outputs[2];
    for (QProcess& launch : launches) {
      launch.setProcessEnvironment(env);
      launch.setProcessChannelMode(QProcess::MergedChannels);
      launch.start(QStringLiteral(ORVEX_CLIENT_EXECUTABLE), {});
    }
    for (QProcess& launch : launches) QVERIFY2(launch.waitForStarted(10000), qPrintable(launch.errorString()));

    // One of them leaves; the test reads both meanwhile, so that neither blocks on its output.
    QDeadlineTimer deadline(40000);
    int left = -1;
    while (left < 0 && !deadline.hasExpired()) {
      for (int i = 0; i < 2; ++i) {
        launches[i].waitForReadyRead(50);
        outputs[i] += launches[i].readAll();
        if (launches[i].state() == QProcess::NotRunning) left = i;
      }
    }
    if (left < 0) {
      for (QProcess& launch : launches) endClient(launch);
      QFAIL(qPrintable(QStringLiteral("both launches kept running:\n--- first\n%1\n--- second\n%2")
                           .arg(QString::fromUtf8(outputs[0]), QString::fromUtf8(outputs[1]))));
    }
    const int client = 1 - left;
    outputs[left] += launches[left].readAll();
    QCOMPARE(launches[left].exitStatus(), QProcess::NormalExit);
    QVERIFY2(launches[left].exitCode() == 0, outputs[left].constData());
    QVERIFY2(outputs[left].contains("handed over to the running client"), outputs[left].constData());
    QVERIFY2(!outputs[left].contains("[AppRouter] go"), outputs[left].constData());

    const bool raised = readUntil(launches[client], outputs[client], "raised by a second launch", 15000);
    QCOMPARE(launches[client].state(), QProcess::Running);
    endClient(launches[client]);
    QVERIFY2(raised, outputs[client].constData());
    QCOMPARE(launches[client].exitCode(), 0);
  }

  // A client that was killed leaves its socket behind; the next launch takes the name over and
  // runs instead of handing over to nobody.
  void staleSocketDoesNotBlockTheNextStart() {
    QTemporaryDir home;
    QProcessEnvironment env = clientEnvironment(home);
    const QString folder = QDir(env.value(QStringLiteral("XDG_RUNTIME_DIR"))).filePath(QStringLiteral("orvexproxy"));
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    QVERIFY(leaveDeadSocket(QDir(folder).filePath(QStringLiteral("instance"))));
    env.insert(QStringLiteral("ORVEX_EXIT_AFTER_FIRST_FRAME"), QStringLiteral("1"));
    QProcess client;
    client.setProcessEnvironment(env);
    client.setProcessChannelMode(QProcess::MergedChannels);
    client.start(QStringLiteral(ORVEX_CLIENT_EXECUTABLE), {});
    QVERIFY2(client.waitForStarted(10000), qPrintable(client.errorString()));
    if (!client.waitForFinished(60000)) {
      client.kill();
      QFAIL("the client did not draw a first frame within 60 s");
    }
    const QByteArray output = client.readAll();
    QCOMPARE(client.exitCode(), 0);
    QVERIFY2(output.contains("first frame after"), output.constData());
    QVERIFY2(output.contains("taking over a name nobody answers on"), output.constData());
  }

  // What the installer and uninstaller call: the entry is made and removed, the settings row's
  // choice stored with it, and nothing else starts (no window, no single-instance claim).
  void startAtLoginSwitch() {
    QTemporaryDir home;
    const QString entry = home.filePath(QStringLiteral("config/autostart/orvexproxy.desktop"));
    const QString prefs = home.filePath(QStringLiteral("config/OrvexProxy/OrvexProxy.conf"));
    const auto run = [&home](const QStringList& arguments) {
      QProcess client;
      client.setProcessEnvironment(clientEnvironment(home));
      client.start(QStringLiteral(ORVEX_CLIENT_EXECUTABLE), arguments);
      if (!client.waitForFinished(20000)) client.kill();
      return std::pair<int, QString>(client.exitCode(),
                                     QString::fromUtf8(client.readAllStandardOutput() + client.readAllStandardError()));
    };
    auto [code, output] = run({QStringLiteral("--start-at-login"), QStringLiteral("on")});
    QVERIFY2(code == 0, qPrintable(output));
    QVERIFY2(output.contains(QStringLiteral("Start at login is on.")), qPrintable(output));
    QVERIFY2(output.contains(QStringLiteral("Start at login: writing ") + entry), qPrintable(output));
    QFile file(entry);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    QVERIFY2(text.contains("Exec=" + QByteArray(ORVEX_CLIENT_EXECUTABLE) + " --at-login\n"), text.constData());
    file.close();
    QFile settings(prefs);
    QVERIFY(settings.open(QIODevice::ReadOnly));
    QVERIFY(settings.readAll().contains("settings.startAtLogin=true"));
    settings.close();

    std::tie(code, output) = run({QStringLiteral("--start-at-login"), QStringLiteral("off")});
    QVERIFY2(code == 0, qPrintable(output));
    QVERIFY(!QFile::exists(entry));
    QVERIFY(settings.open(QIODevice::ReadOnly));
    QVERIFY(settings.readAll().contains("settings.startAtLogin=false"));

    std::tie(code, output) = run({QStringLiteral("--start-at-login"), QStringLiteral("maybe")});
    QCOMPARE(code, 2);
    QVERIFY2(output.contains(QStringLiteral("takes on or off")), qPrintable(output));
  }

  // Started by the entry where no tray exists (offscreen has none): the window shows as at any start.
  void startedAtLoginWithoutATrayShowsTheWindow() {
    QTemporaryDir home;
    QProcess client;
    QProcessEnvironment env = clientEnvironment(home);
    env.insert(QStringLiteral("ORVEX_EXIT_AFTER_FIRST_FRAME"), QStringLiteral("1"));
    client.setProcessEnvironment(env);
    client.start(QStringLiteral(ORVEX_CLIENT_EXECUTABLE), {QStringLiteral("--at-login")});
    QVERIFY2(client.waitForStarted(10000), qPrintable(client.errorString()));
    if (!client.waitForFinished(60000)) {
      client.kill();
      QFAIL("the client did not draw a first frame within 60 s");
    }
    const QString output = QString::fromUtf8(client.readAllStandardError() + client.readAllStandardOutput());
    QVERIFY2(output.contains(QStringLiteral("first frame after")), qPrintable(output));
  }
};

QTEST_GUILESS_MAIN(StartupTest)
#include "startup_test.moc"

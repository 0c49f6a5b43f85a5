#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

// Starts the real client executable offscreen, lets it draw its first frame and leave, and fails on
// any QML warning it printed on the way.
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
};

QTEST_GUILESS_MAIN(StartupTest)
#include "startup_test.moc"

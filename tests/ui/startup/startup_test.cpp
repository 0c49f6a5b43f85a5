#include <QDeadlineTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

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
};

QTEST_GUILESS_MAIN(StartupTest)
#include "startup_test.moc"

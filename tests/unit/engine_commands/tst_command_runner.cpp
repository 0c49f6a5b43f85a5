// The runner of the engine's system commands, with real child processes: what it reports, and
// that a command ended at quit still hands its caller a result (its process and buffers freed)
// instead of leaving the caller waiting for the command's time limit, or for ever.
#include <QTemporaryDir>
#include <QtTest>

#include "support/await.h"
#include "vpn/engine/command_runner.h"

using namespace orvex;
using namespace std::chrono_literals;

class TestCommandRunner : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void reportsWhatTheCommandDid_data() {
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("started");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<QByteArray>("error");
    QTest::newRow("success") << "/bin/sh" << QStringList{"-c", "printf out; printf err >&2"} << true << 0
                             << QByteArray("out") << QByteArray("err");
    QTest::newRow("failure") << "/bin/sh" << QStringList{"-c", "exit 3"} << true << 3 << QByteArray() << QByteArray();
    QTest::newRow("no such program") << "/nonexistent/program" << QStringList{} << false << -1 << QByteArray()
                                     << QByteArray();
  }

  void reportsWhatTheCommandDid() {
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    ProcessCommandRunner runner;
    const CommandResult result = test::runTask(runner.run({program, arguments}), 15s);
    QTEST(result.started, "started");
    QTEST(result.exitCode, "exitCode");
    QTEST(result.standardOutput, "output");
    QTEST(result.standardError, "error");
  }

  void endedCommandsStillAnswer_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<bool>("waitUntilRunning");
    QTest::addColumn<bool>("succeeded");
    // Ended before its child was known to have started, as a quit right after a connect does.
    QTest::newRow("still starting") << "exec sleep 30" << false << false;
    QTest::newRow("running past the grace") << "touch \"$0\"; exec sleep 30" << true << false;
    QTest::newRow("done within the grace") << "touch \"$0\"; sleep 0.2" << true << true;
  }

  void endedCommandsStillAnswer() {
    QFETCH(QString, script);
    QFETCH(bool, waitUntilRunning);
    QFETCH(bool, succeeded);
    QTemporaryDir dir;
    const QString marker = dir.filePath(QStringLiteral("running"));
    ProcessCommandRunner runner;
    QCoro::Task<CommandResult> task = runner.run({QStringLiteral("/bin/sh"), {"-c", script, marker}});
    if (waitUntilRunning) QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker), 10000);
    runner.endRunning(2s);
    // Well before the command's own limit of ten seconds.
    std::optional<CommandResult> result;
    try {
      result = test::runTask(std::move(task), 3s);
    } catch (const std::runtime_error& error) {
      QFAIL(error.what());
    }
    QCOMPARE(result->succeeded(), succeeded);
  }
};

QTEST_GUILESS_MAIN(TestCommandRunner)
#include "tst_command_runner.moc"

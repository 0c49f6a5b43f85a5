/*
 * Turns start at login on or off through a scheduled task, running schtasks.exe as a child
 * process. apply() finds the program, queries for the task first when turning off, then creates or
 * deletes it; an empty optional means success and a string holds the failure text. describe()
 * builds the matching command line without running it.
 */
#include <QProcess>

#include <QCoro/QCoroProcess>

#include <windows.h>

#include "platform/start_at_login.h"

namespace orvex::start_at_login {

namespace {

// schtasks from the system folder itself: an elevated client runs nothing found through PATH.
QString schtasksPath() {
  wchar_t folder[MAX_PATH] = {};
  const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
  // The call returns 0 on failure and the required size when the buffer is too small. Both give an
  // empty path, which apply() reports as a failure to run.
  if (length == 0 || length >= MAX_PATH) return {};
  return QString::fromWCharArray(folder, int(length)) + QStringLiteral("\\schtasks.exe");
}

QStringList queryTaskArguments() {
  return {QStringLiteral("/Query"), QStringLiteral("/TN"), kTaskName};
}

struct Outcome {
  bool ran = false;
  int exitCode = -1;
  QString output;
};

QString failureText(const Outcome& outcome) {
  if (!outcome.ran) return QStringLiteral("schtasks could not be run");
  if (!outcome.output.isEmpty()) return outcome.output;
  return QStringLiteral("schtasks failed (exit code %1)").arg(outcome.exitCode);
}

// Taken by value, the arguments live in the coroutine's own frame across its suspensions.
QCoro::Task<Outcome> runSchtasks(QString program, QStringList arguments) {
  Outcome outcome;
  QProcess process;
  process.setProcessChannelMode(QProcess::MergedChannels);
  if (!co_await qCoro(process).start(program, arguments, QIODevice::ReadOnly, std::chrono::seconds(5)))
    co_return outcome;
  if (!co_await qCoro(process).waitForFinished(std::chrono::seconds(15))) {
    process.kill();
    co_return outcome;
  }
  // A crashed process leaves ran false, so failureText() ignores its output and exit code.
  outcome.ran = process.exitStatus() == QProcess::NormalExit;
  outcome.exitCode = process.exitCode();
  outcome.output = QString::fromLocal8Bit(process.readAll()).simplified().left(200);
  co_return outcome;
}

}  // namespace

QString describe(bool on, const QString& executable) {
  return windowsCommandLine(schtasksPath(), on ? createTaskArguments(executable) : deleteTaskArguments());
}

QCoro::Task<std::optional<QString>> apply(bool on, QString executable) {
  const QString program = schtasksPath();
  if (program.isEmpty()) co_return failureText(Outcome{});
  if (!on) {
    // No task, nothing to remove.
    const Outcome query = co_await runSchtasks(program, queryTaskArguments());
    // A query that could not run falls through to the delete, whose own outcome is then reported.
    if (query.ran && query.exitCode != 0) co_return std::nullopt;
  }
  const Outcome outcome = co_await runSchtasks(program, on ? createTaskArguments(executable) : deleteTaskArguments());
  if (outcome.ran && outcome.exitCode == 0) co_return std::nullopt;
  co_return failureText(outcome);
}

}  // namespace orvex::start_at_login

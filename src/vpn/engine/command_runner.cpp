#include "vpn/engine/command_runner.h"

#include <QCoro/QCoroProcess>
#include <QProcess>

#include <memory>

namespace orvex {

ProcessCommandRunner::ProcessCommandRunner(std::function<void()> childSetup) : _childSetup(std::move(childSetup)) {}
ProcessCommandRunner::~ProcessCommandRunner() = default;

void ProcessCommandRunner::endRunning(std::chrono::milliseconds grace) {
  for (const QPointer<QProcess>& process : std::as_const(_running)) {
    if (!process || process->state() == QProcess::NotRunning) continue;
    // Its signals reach the waiting coroutine through queued calls only (QCoro's awaiters), so its
    // end resumes the caller later, from the event loop, never inside this call while the process
    // is being waited for here. With them blocked the caller never resumed and its frame, the
    // process and its buffers were never freed.
    if (!process->waitForFinished(int(grace.count()))) {
      process->kill();
      process->waitForFinished(1000);
    }
  }
  _running.clear();
}

QCoro::Task<CommandResult> ProcessCommandRunner::run(EngineCommand command) {
  CommandResult result;
  auto process = std::make_unique<QProcess>();
  _running.removeAll(nullptr);
  _running.append(process.get());
  process->setProcessChannelMode(QProcess::SeparateChannels);
  process->setStandardInputFile(QProcess::nullDevice());
#ifdef Q_OS_UNIX
  if (_childSetup) process->setChildProcessModifier(_childSetup);
#endif
  if (!co_await qCoro(process.get()).start(command.program, command.arguments, QIODevice::ReadOnly, kCommandLimit))
    co_return result;
  result.started = true;
  if (!co_await qCoro(process.get()).waitForFinished(kCommandLimit)) {
    process->kill();
    process->waitForFinished(1000);
    // The exit code keeps its default of -1 while started stays true, which tells a timeout from a
    // failed launch.
    co_return result;
  }
  result.standardOutput = process->readAllStandardOutput();
  result.standardError = process->readAllStandardError();
  result.exitCode = process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
  co_return result;
}

}  // namespace orvex

#include "vpn/engine/command_runner.h"

#include <QCoro/QCoroProcess>
#include <QProcess>

#include <memory>

namespace orvex {

QCoro::Task<CommandResult> ProcessCommandRunner::run(EngineCommand command) {
  CommandResult result;
  auto process = std::make_unique<QProcess>();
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
    co_return result;
  }
  result.standardOutput = process->readAllStandardOutput();
  result.standardError = process->readAllStandardError();
  result.exitCode = process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
  co_return result;
}

}  // namespace orvex

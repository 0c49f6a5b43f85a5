#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>

class QProcess;

namespace orvex {

// A system command the engine runs, as a program and its arguments (never through a shell).
struct EngineCommand {
  QString program;
  QStringList arguments;
  bool operator==(const EngineCommand&) const = default;
  QString toString() const { return (QStringList{program} + arguments).join(u' '); }
};

struct CommandResult {
  bool started = false;
  int exitCode = -1;
  QByteArray standardOutput;
  QByteArray standardError;
  bool succeeded() const { return started && exitCode == 0; }
};

// Runs the engine's cleanup commands and waits for them. Never raises: a command that cannot be
// started or runs too long is reported in the result. Tests inject a recording runner so that no
// real route or interface command touches the machine.
class CommandRunner {
 public:
  virtual ~CommandRunner() = default;
  virtual QCoro::Task<CommandResult> run(EngineCommand command) = 0;
  // At quit: waits up to `grace` for each command still running and ends those that outlive it.
  // Their callers are resumed with the result later, from the event loop (if it runs again), never
  // from inside this call: what runs after this must not depend on them.
  virtual void endRunning(std::chrono::milliseconds grace) { Q_UNUSED(grace); }
};

class ProcessCommandRunner final : public CommandRunner {
 public:
  static constexpr std::chrono::seconds kCommandLimit{10};
  // `childSetup` runs in the child between fork and exec (Unix; only async-signal-safe calls).
  explicit ProcessCommandRunner(std::function<void()> childSetup = {});
  ~ProcessCommandRunner() override;
  QCoro::Task<CommandResult> run(EngineCommand command) override;
  void endRunning(std::chrono::milliseconds grace) override;

 private:
  std::function<void()> _childSetup;
  QList<QPointer<QProcess>> _running;
};

}  // namespace orvex

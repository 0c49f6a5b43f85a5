#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>

#include <optional>
#include <stdexcept>

namespace orvex {

// A failure of the engine driver's own checks. Its message is ready for the user as it is.
class EngineStateError : public std::runtime_error {
 public:
  explicit EngineStateError(const QString& message) : std::runtime_error(message.toStdString()), _message(message) {}
  const QString& message() const { return _message; }

 private:
  QString _message;
};

// A start given up because a stop or a newer start came in before sing-box was launched. Its
// message is user-facing like any state error, though the caller that stopped usually ignores it.
class EngineStartCancelled : public EngineStateError {
 public:
  EngineStartCancelled()
      : EngineStateError(
            QStringLiteral("Could not start the VPN engine. The connection was stopped while it was being prepared.")) {
  }
};

// The operating system refused to start the engine's process.
class EngineLaunchError : public std::runtime_error {
 public:
  explicit EngineLaunchError(const QString& reason) : std::runtime_error(reason.toStdString()) {}
};

// A failure reported by a platform engine interface (an engine living outside this process),
// with or without a message for the user.
class EnginePlatformError : public std::runtime_error {
 public:
  explicit EnginePlatformError(std::optional<QString> message)
      : std::runtime_error(message.value_or(QStringLiteral("engine platform error")).toStdString()),
        _message(std::move(message)) {}
  const std::optional<QString>& message() const { return _message; }

 private:
  std::optional<QString> _message;
};

// The engine status texts.
namespace engine_status {
inline const QString disconnected = QStringLiteral("disconnected");
inline const QString connecting = QStringLiteral("connecting");
inline const QString connected = QStringLiteral("connected");
inline const QString disconnecting = QStringLiteral("disconnecting");
}  // namespace engine_status

// What the VPN service drives: start a tunnel from a configuration, stop it, ask its status.
class VpnEngine {
 public:
  virtual ~VpnEngine() = default;
  // Completes when the tunnel reported that it is up; raises EngineStateError (user-facing text),
  // EngineLaunchError or EnginePlatformError otherwise.
  virtual QCoro::Task<> start(QString configJson) = 0;
  // Never fails on its own account.
  virtual QCoro::Task<> stop() = 0;
  // One of the engine_status texts.
  virtual QCoro::Task<QString> status() = 0;
  // The last lines of the engine's own output, oldest first. Never holds the configuration.
  virtual QStringList logLines() const { return {}; }
  // One latency measurement (a TCP connect to host:port, in whole milliseconds, or none), taken
  // outside the tunnel where the engine knows how: its own probes must not be answered by the TUN.
  virtual QCoro::Task<std::optional<int>> measureConnect(QString host, int port, std::chrono::milliseconds limit);
  // Calls onChange after each change of logLines while receiver lives.
  virtual void watchLog(QObject* receiver, std::function<void()> onChange) {
    Q_UNUSED(receiver);
    Q_UNUSED(onChange);
  }
  // Calls onExit with the exit code when a tunnel that was up ended without a stop (sing-box
  // exited on its own), while receiver lives. An engine that cannot tell leaves it to status().
  virtual void watchExit(QObject* receiver, std::function<void(int exitCode)> onExit) {
    Q_UNUSED(receiver);
    Q_UNUSED(onExit);
  }
};

// The process-wide engine of this system (sing-box as a child process), built on first use.
VpnEngine& platformVpnEngine();

}  // namespace orvex

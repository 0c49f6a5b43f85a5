#pragma once

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QString>
#include <nlohmann/json.hpp>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "vpn/engine/command_runner.h"
#include "vpn/engine/log_mask.h"
#include "vpn/engine/singbox_config.h"
#include "vpn/engine/vpn_engine.h"

namespace orvex {

// What differs between systems: where sing-box and its configuration live, how its process is
// ended, and what is cleaned up around it.
class SingBoxSystem {
 public:
  virtual ~SingBoxSystem() = default;
  // The bracketed tag of the driver's debug lines, e.g. "[VpnEngineWindows]".
  virtual QString logTag() const = 0;
  // The sing-box executable to run, or an empty text when there is none.
  virtual QString executablePath() const = 0;
  virtual QString missingExecutableMessage() const = 0;
  // Empty when the configuration goes to sing-box on its standard input.
  virtual QString configDirectory() const = 0;
  // The configuration is handed over on sing-box's standard input (`run -c stdin`), so that no file
  // of it exists for another process to read or replace before sing-box reads it.
  virtual bool configOnStandardInput() const { return false; }
  // Members this system adds to the TUN inbound.
  virtual nlohmann::ordered_json inboundExtras() const { return nlohmann::ordered_json::object(); }
  // Members this system sets in the configuration's "route".
  virtual nlohmann::ordered_json routeExtras() const { return nlohmann::ordered_json::object(); }
  // Ends the driver's own process; waits at most a bounded time; never fails.
  virtual QCoro::Task<> endProcess(QProcess* process) = 0;
  // The same without an event loop, when the driver is destroyed with a process still running.
  virtual void endProcessNow(QProcess* process) = 0;
  // Ends a sing-box that an earlier run may have left, after the driver's own process.
  virtual QCoro::Task<> endLeftovers(CommandRunner& runner) = 0;
  // Removes what a sing-box that did not close cleanly may have left of routes and the interface.
  virtual QCoro::Task<> cleanupRoutes(CommandRunner& runner) = 0;
  // Called once the process runs, so that a later run can find it.
  virtual void processLaunched(qint64 pid, const QString& configPath) {
    Q_UNUSED(pid);
    Q_UNUSED(configPath);
  }
};

namespace detail {
class SingBoxRun;
}
class OneShot;

// Drives sing-box as a child process: writes the configuration with the client's TUN inbound,
// starts it, watches its log until it reports that it started, and stops it with a cleanup.
class SingBoxDriver : public QObject, public VpnEngine {
  Q_OBJECT

 public:
  static constexpr std::chrono::seconds kStartLimit{15};

  SingBoxDriver(std::unique_ptr<SingBoxSystem> system, std::shared_ptr<CommandRunner> runner,
                QObject* parent = nullptr);
  ~SingBoxDriver() override;

  QCoro::Task<> start(QString configJson) override;
  QCoro::Task<> stop() override;
  QCoro::Task<QString> status() override;
  QStringList logLines() const override { return _tail.lines(); }
  void watchLog(QObject* receiver, std::function<void()> onChange) override;
  void watchExit(QObject* receiver, std::function<void(int exitCode)> onExit) override;
  // The version of the sing-box this driver runs; none when there is none or it does not say.
  QCoro::Task<std::optional<singbox::Version>> engineVersion();

  // Tests shorten the 15-second limit where waiting it out proves nothing new.
  void setStartLimit(std::chrono::milliseconds limit) { _startLimit = limit; }

  const QString& currentStatus() const { return _status; }
  const singbox::LogTail& logTail() const { return _tail; }
  // The configuration file sing-box reads, or empty when it reads its standard input.
  QString configPath() const;
  // The pid of the running sing-box, or 0.
  qint64 processId() const;
  SingBoxSystem& system() { return *_system; }

 Q_SIGNALS:
  // sing-box ended while the tunnel was up, without a stop from the client.
  void exitedOnItsOwn(int exitCode);

 private:
  class Turn;

  // Starts and stops take turns: a start prepares and launches in its turn, a stop runs in its
  // turn. A stop that waited for a preparing start finds no process of it, because the start,
  // seeing that it was overtaken, gives up before launching.
  QCoro::Task<> _awaitTurn();
  void _passTurn();
  QCoro::Task<> _stopInTurn();
  void _giveUpIfOvertaken(quint64 generation) const;
  QByteArray _desktopConfig(const QString& configJson, bool ruleActions);
  QString _writeDesktopConfig(const QByteArray& text);
  QCoro::Task<std::optional<singbox::Version>> _versionOf(QString executable);
  void _onLine(detail::SingBoxRun* run, const QString& line);
  void _onExit(detail::SingBoxRun* run, int exitCode);
  void _removeConfig();
  void _logVersion(const std::optional<singbox::Version>& version) const;
  void _tailChanged();

  std::unique_ptr<SingBoxSystem> _system;
  std::shared_ptr<CommandRunner> _runner;
  QString _status = engine_status::disconnected;
  QPointer<detail::SingBoxRun> _run;
  singbox::LogTail _tail;
  singbox::LogMask _mask;
  std::vector<std::pair<QPointer<QObject>, std::function<void()>>> _logWatchers;
  // Counts starts and stops: a start that sees it change was overtaken by a later call.
  quint64 _generation = 0;
  bool _turnTaken = false;
  std::deque<QPointer<OneShot>> _turnWaiters;
  std::chrono::milliseconds _startLimit = kStartLimit;
  struct CachedVersion {
    qint64 size = -1;
    QDateTime modified;
    std::optional<singbox::Version> version;
  };
  QHash<QString, CachedVersion> _versions;
};

}  // namespace orvex

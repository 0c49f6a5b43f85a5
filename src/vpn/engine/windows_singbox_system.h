#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "vpn/engine/singbox_driver.h"

namespace orvex {

// The few calls on other processes that a leftover cleanup makes. Windows supplies them through
// process handles; tests supply them over real processes of their own.
class ProcessTable {
 public:
  virtual ~ProcessTable() = default;
  // The full path of the program `pid` runs, or empty when no such process runs or it cannot be asked.
  virtual QString imagePath(qint64 pid) const = 0;
  // Opens `pid` once, reads its program's path and, when `shouldEnd` accepts it, ends the process
  // through that same handle (so a reused pid cannot slip in between). True when it was ended.
  virtual bool endIf(qint64 pid, const std::function<bool(const QString& imagePath)>& shouldEnd) = 0;
  // Makes `pid` end when this process ends, however it ends (log-off, crash, Task Manager), where
  // the system can. True when it is so tied.
  virtual bool endWithThisProcess(qint64 pid) {
    Q_UNUSED(pid);
    return false;
  }
};

// How sing-box runs on Windows, as plain data and steps that build and run on every system, so
// that the command lines and paths can be checked anywhere. VpnEngineWindows puts it to work.
//
// The elevated sing-box.exe gets its configuration on its standard input and nothing of it is kept
// on disk: any file in the user's profile (%TEMP%, %LOCALAPPDATA%) can be replaced by the user's
// unelevated programs between the client's write and sing-box's read. For the same reason the pid
// of the running sing-box is kept in memory only; the job object ends it with the client.
class WindowsSingBoxSystem : public SingBoxSystem {
 public:
  // `applicationDirectory`: the running executable's directory, symbolic links resolved, in
  // native form; `processes`: how the running sing-box is tied to the client and ended.
  explicit WindowsSingBoxSystem(QString applicationDirectory, std::shared_ptr<ProcessTable> processes = {});

  static QString executablePathIn(const QString& applicationDirectory);
  // The same file, whatever the case of its letters and the kind of its separators.
  static bool samePath(const QString& a, const QString& b);
  // The process a cleanup ends: the one this run launched (`launchedPid`), only while it still runs
  // this client's own sing-box.exe (`imageOfThatPid`). Never any other sing-box.exe on the machine.
  static std::optional<qint64> leftoverToEnd(qint64 launchedPid, const QString& imageOfThatPid,
                                             const QString& ourExecutable);
  // Removes the two half-default routes of a full tunnel and disables the TUN interface.
  static QList<EngineCommand> routeCleanupCommands();
  static constexpr std::chrono::seconds kExitWait{5};

  QString logTag() const override { return QStringLiteral("[VpnEngineWindows]"); }
  QString executablePath() const override { return _executablePath; }
  QString missingExecutableMessage() const override;
  QString configDirectory() const override { return {}; }
  bool configOnStandardInput() const override { return true; }
  QCoro::Task<> endProcess(QProcess* process) override;
  void endProcessNow(QProcess* process) override;
  QCoro::Task<> endLeftovers(CommandRunner& runner) override;
  QCoro::Task<> cleanupRoutes(CommandRunner& runner) override;
  void processLaunched(qint64 pid, const QString& configPath) override;

  // The sing-box this run launched last and has not seen ended, or 0.
  qint64 launchedPid() const { return _launchedPid; }

 private:
  QString _executablePath;
  std::shared_ptr<ProcessTable> _processes;
  qint64 _launchedPid = 0;
};

}  // namespace orvex

#pragma once

#include <QList>
#include <QString>

#include "vpn/engine/singbox_driver.h"

namespace orvex {

// How sing-box runs on Windows, as plain data and steps that build and run on every system, so
// that the command lines and paths can be checked anywhere. VpnEngineWindows puts it to work.
class WindowsSingBoxSystem : public SingBoxSystem {
 public:
  // `applicationDirectory`: the running executable's directory, symbolic links resolved, in
  // native form; `tempDirectory`: the user's temporary directory, in native form.
  WindowsSingBoxSystem(QString applicationDirectory, QString tempDirectory);

  static QString executablePathIn(const QString& applicationDirectory);
  static QString configDirectoryIn(const QString& tempDirectory);
  // Ends every sing-box.exe the user may end (one left by an earlier run included).
  static EngineCommand taskkillCommand();
  // Removes the two half-default routes of a full tunnel and disables the TUN interface.
  static QList<EngineCommand> routeCleanupCommands();
  static constexpr std::chrono::seconds kExitWait{5};

  QString logTag() const override { return QStringLiteral("[VpnEngineWindows]"); }
  QString executablePath() const override { return _executablePath; }
  QString missingExecutableMessage() const override;
  QString configDirectory() const override { return _configDirectory; }
  QCoro::Task<> endProcess(QProcess* process) override;
  void endProcessNow(QProcess* process) override;
  QCoro::Task<> endLeftovers(CommandRunner& runner) override;
  QCoro::Task<> cleanupRoutes(CommandRunner& runner) override;

 private:
  QString _executablePath;
  QString _configDirectory;
};

}  // namespace orvex

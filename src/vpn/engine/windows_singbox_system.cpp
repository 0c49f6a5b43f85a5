#include "vpn/engine/windows_singbox_system.h"

#include <QCoro/QCoroProcess>

namespace orvex {

namespace {
// Joined with the directory's own separator: Windows hands in native paths with backslashes; tests on
// other systems run the same steps in ordinary directories.
QString joined(const QString& directory, const QString& name) {
  if (directory.endsWith(u'\\') || directory.endsWith(u'/')) return directory + name;
  const QChar separator = directory.contains(u'\\') || !directory.contains(u'/') ? u'\\' : u'/';
  return directory + separator + name;
}
}  // namespace

WindowsSingBoxSystem::WindowsSingBoxSystem(QString applicationDirectory, QString tempDirectory)
    : _executablePath(executablePathIn(applicationDirectory)), _configDirectory(configDirectoryIn(tempDirectory)) {}

QString WindowsSingBoxSystem::executablePathIn(const QString& applicationDirectory) {
  return joined(applicationDirectory, QStringLiteral("sing-box.exe"));
}

QString WindowsSingBoxSystem::configDirectoryIn(const QString& tempDirectory) {
  return joined(tempDirectory, singbox::kConfigDirName);
}

EngineCommand WindowsSingBoxSystem::taskkillCommand() {
  return {QStringLiteral("taskkill"), {QStringLiteral("/F"), QStringLiteral("/IM"), QStringLiteral("sing-box.exe")}};
}

QList<EngineCommand> WindowsSingBoxSystem::routeCleanupCommands() {
  return {
      {QStringLiteral("route"),
       {QStringLiteral("delete"), QStringLiteral("0.0.0.0"), QStringLiteral("mask"), QStringLiteral("128.0.0.0")}},
      {QStringLiteral("route"),
       {QStringLiteral("delete"), QStringLiteral("128.0.0.0"), QStringLiteral("mask"), QStringLiteral("128.0.0.0")}},
      {QStringLiteral("netsh"),
       {QStringLiteral("interface"), QStringLiteral("ip"), QStringLiteral("set"), QStringLiteral("interface"),
        singbox::kInterfaceName, QStringLiteral("admin=disable")}},
  };
}

QString WindowsSingBoxSystem::missingExecutableMessage() const {
  return QStringLiteral("sing-box.exe not found next to the app.");
}

QCoro::Task<> WindowsSingBoxSystem::endProcess(QProcess* process) {
  if (process->state() == QProcess::NotRunning) co_return;
  // TerminateProcess: a console program ignores the WM_CLOSE that terminate() would post.
  process->kill();
  co_await qCoro(process).waitForFinished(kExitWait);
}

void WindowsSingBoxSystem::endProcessNow(QProcess* process) {
  process->kill();
  process->waitForFinished(int(std::chrono::milliseconds(kExitWait).count()));
}

QCoro::Task<> WindowsSingBoxSystem::endLeftovers(CommandRunner& runner) { co_await runner.run(taskkillCommand()); }

QCoro::Task<> WindowsSingBoxSystem::cleanupRoutes(CommandRunner& runner) {
  for (const EngineCommand& command : routeCleanupCommands()) co_await runner.run(command);
}

}  // namespace orvex

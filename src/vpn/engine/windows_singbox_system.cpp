#include "vpn/engine/windows_singbox_system.h"

#include <QCoro/QCoroProcess>
#include <QCoro/QCoroTimer>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>

#include "core/logging.h"

namespace orvex {

namespace {
// Joined with the directory's own separator: Windows hands in native paths with backslashes; tests on
// other systems run the same steps in ordinary directories.
QString joined(const QString& directory, const QString& name) {
  if (directory.endsWith(u'\\') || directory.endsWith(u'/')) return directory + name;
  // A backslash wins when the path holds one or holds no separator at all: "C:\Temp" and "C:" both
  // get a backslash, "/tmp/x" gets a slash.
  const QChar separator = directory.contains(u'\\') || !directory.contains(u'/') ? u'\\' : u'/';
  return directory + separator + name;
}
}  // namespace

WindowsSingBoxSystem::WindowsSingBoxSystem(QString applicationDirectory, std::shared_ptr<ProcessTable> processes)
    : _executablePath(executablePathIn(applicationDirectory)), _processes(std::move(processes)) {}

QString WindowsSingBoxSystem::executablePathIn(const QString& applicationDirectory) {
  return joined(applicationDirectory, QStringLiteral("sing-box.exe"));
}

bool WindowsSingBoxSystem::samePath(const QString& a, const QString& b) {
  // An empty path means the process is gone or cannot be asked, so it must not match anything;
  // endLeftovers also relies on this to stop waiting.
  if (a.isEmpty() || b.isEmpty()) return false;
  // Windows names files without regard to case; a long-path prefix names the same file.
  const auto normal = [](QString path) {
    // Separators are unified before the prefix test, so "\\?\C:\App" becomes "//?/C:/App" and then
    // "C:/App".
    path.replace(u'\\', u'/');
    if (path.startsWith(QStringLiteral("//?/"))) path = path.mid(4);
    return QDir::cleanPath(path);
  };
  return normal(a).compare(normal(b), Qt::CaseInsensitive) == 0;
}

std::optional<qint64> WindowsSingBoxSystem::leftoverToEnd(qint64 launchedPid, const QString& imageOfThatPid,
                                                          const QString& ourExecutable) {
  if (launchedPid <= 0 || launchedPid > 0xFFFFFFFFLL || !samePath(imageOfThatPid, ourExecutable)) return std::nullopt;
  return launchedPid;
}

void WindowsSingBoxSystem::processLaunched(qint64 pid, const QString& configPath) {
  Q_UNUSED(configPath);
  _launchedPid = pid;
  // Windows does not end a child with its parent: a client ended without its quit path would leave
  // sing-box holding the tunnel and the routes.
  if (_processes && !_processes->endWithThisProcess(pid))
    qCWarning(lcEngine).noquote() << logTag() + QStringLiteral(
                                                    " sing-box (pid %1) could not be tied to the client; "
                                                    "it is ended at disconnect or quit")
                                                    .arg(pid);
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
  // QProcess takes milliseconds as an int, so the 5 seconds of kExitWait become 5000.
  process->waitForFinished(int(std::chrono::milliseconds(kExitWait).count()));
}

QCoro::Task<> WindowsSingBoxSystem::endLeftovers(CommandRunner& runner) {
  Q_UNUSED(runner);
  // A sing-box this run launched that outlived its process handle (the driver lost it while the
  // tie to the job was refused): ended by the pid kept in memory, never by one read from a file.
  const qint64 pid = _launchedPid;
  _launchedPid = 0;
  if (pid <= 0 || !_processes) co_return;
  const QString ours = _executablePath;
  const bool ended =
      _processes->endIf(pid, [pid, ours](const QString& image) { return leftoverToEnd(pid, image, ours).has_value(); });
  if (ended) {
    qCDebug(lcEngine).noquote() << logTag() + QStringLiteral(" ended sing-box left running (pid %1)").arg(pid);
    QDeadlineTimer deadline(kExitWait);
    while (samePath(_processes->imagePath(pid), ours) && !deadline.hasExpired())
      co_await QCoro::sleepFor(std::chrono::milliseconds(50));
  }
}

QCoro::Task<> WindowsSingBoxSystem::cleanupRoutes(CommandRunner& runner) {
  // Results are ignored, so a route that is already gone does not keep the later commands from
  // running.
  for (const EngineCommand& command : routeCleanupCommands()) co_await runner.run(command);
}

}  // namespace orvex

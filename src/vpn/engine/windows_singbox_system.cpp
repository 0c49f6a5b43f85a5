/*
 * Supplies the Windows paths and process steps for running sing-box. processLaunched records the
 * child's pid in the configuration directory, and endLeftovers in a later run reads that file to
 * end a sing-box that outlived its client. The pid alone is not trusted: the process must also run
 * the executable at our own path, which leftoverToEnd decides through samePath. The asynchronous
 * steps wait without blocking the event loop, while endProcessNow blocks.
 */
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

WindowsSingBoxSystem::WindowsSingBoxSystem(QString applicationDirectory, QString tempDirectory,
                                           std::shared_ptr<ProcessTable> processes)
    : _executablePath(executablePathIn(applicationDirectory)),
      _configDirectory(configDirectoryIn(tempDirectory)),
      _processes(std::move(processes)) {}

QString WindowsSingBoxSystem::executablePathIn(const QString& applicationDirectory) {
  return joined(applicationDirectory, QStringLiteral("sing-box.exe"));
}

QString WindowsSingBoxSystem::configDirectoryIn(const QString& tempDirectory) {
  return joined(tempDirectory, singbox::kConfigDirName);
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

qint64 WindowsSingBoxSystem::pidIn(const QByteArray& pidFileText) {
  bool ok = false;
  const qint64 pid = pidFileText.trimmed().toLongLong(&ok);
  // Zero stands for "no usable pid". "4321\n" gives 4321; empty text, "abc", "-5" and values
  // beyond 32 bits, the width of a Windows process id, give 0.
  return ok && pid > 0 && pid <= 0xFFFFFFFFLL ? pid : 0;
}

std::optional<qint64> WindowsSingBoxSystem::leftoverToEnd(const QByteArray& pidFileText, const QString& imageOfThatPid,
                                                          const QString& ourExecutable) {
  const qint64 pid = pidIn(pidFileText);
  // Windows reuses pids, so the number in an old file may by now belong to an unrelated program.
  if (pid == 0 || !samePath(imageOfThatPid, ourExecutable)) return std::nullopt;
  return pid;
}

QString WindowsSingBoxSystem::pidFilePath() const { return joined(_configDirectory, kPidFileName); }

void WindowsSingBoxSystem::processLaunched(qint64 pid, const QString& configPath) {
  Q_UNUSED(configPath);
  // Windows does not end a child with its parent: a client ended without its quit path would leave
  // sing-box holding the tunnel and the routes.
  if (_processes && !_processes->endWithThisProcess(pid))
    qCWarning(lcEngine).noquote() << logTag() + QStringLiteral(" sing-box (pid %1) could not be tied to the client; "
                                                              "it is ended at quit or at the next start").arg(pid);
  // Written whether or not the tie succeeded, so the next start can find the process; pidIn trims
  // the newline.
  singbox::writeOwnerOnlyFile(_configDirectory, kPidFileName, QByteArray::number(pid) + '\n');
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
  QFile pidFile(pidFilePath());
  if (!pidFile.open(QIODevice::ReadOnly)) co_return;
  // A 32-bit pid has at most ten digits, so 64 bytes hold it with its newline.
  const QByteArray text = pidFile.read(64);
  pidFile.close();
  const qint64 pid = pidIn(text);
  if (pid > 0 && _processes) {
    const QString ours = _executablePath;
    // The check runs inside endIf, on the path read through the handle that ends the process.
    const bool ended = _processes->endIf(pid, [text, ours](const QString& image) {
      return leftoverToEnd(text, image, ours).has_value();
    });
    if (ended) {
      qCDebug(lcEngine).noquote() << logTag() + QStringLiteral(" ended sing-box left by an earlier run (pid %1)").arg(pid);
      QDeadlineTimer deadline(kExitWait);
      // The process may take a moment to go after it is ended. The wait stops when the pid no
      // longer shows our path, even if another program has taken it, or after 5 seconds.
      while (samePath(_processes->imagePath(pid), ours) && !deadline.hasExpired())
        co_await QCoro::sleepFor(std::chrono::milliseconds(50));
    }
  }
  QFile::remove(pidFilePath());
}

QCoro::Task<> WindowsSingBoxSystem::cleanupRoutes(CommandRunner& runner) {
  // Results are ignored, so a route that is already gone does not keep the later commands from
  // running.
  for (const EngineCommand& command : routeCleanupCommands()) co_await runner.run(command);
}

}  // namespace orvex

/*
 * Looks up and kills real processes through /proc and signals, and builds a Linux engine whose
 * sing-box is a symlink in a test folder; standInEngineOptions makes the link that standInEngine
 * then requires.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/types.h>
#include <csignal>

#include "support/vpn_test_support.h"

namespace orvex::test {

QString ProcProcessTable::imagePath(qint64 pid) const {
  // kill() reads 0 and negative numbers as process groups, so the empty path returned here also
  // stops endIf from signalling a whole group.
  if (pid <= 0) return {};
  // A process that has ended (a zombie included) has no program any more.
  return QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
}

bool ProcProcessTable::endIf(qint64 pid, const std::function<bool(const QString&)>& shouldEnd) {
  const QString image = imagePath(pid);
  if (image.isEmpty() || !shouldEnd(image)) return false;
  return ::kill(pid_t(pid), SIGKILL) == 0;
}

LinuxSingBoxOptions standInEngineOptions(const QTemporaryDir& root, const QString& standIn,
                                         const QString& stateFolder) {
  const QString appDir = root.filePath(QStringLiteral("app"));
  QDir().mkpath(appDir);
  // With a root used before, the link already exists: this call fails without changing it, and the
  // earlier link stays.
  QFile::link(standIn, QDir(appDir).filePath(QStringLiteral("sing-box")));
  LinuxSingBoxOptions options;
  options.applicationDirectory = appDir;
  options.searchPath = false;
  options.stateDirectory = root.filePath(stateFolder);
  options.sysClassNet = root.filePath(QStringLiteral("sys"));
  return options;
}

std::unique_ptr<VpnEngineLinux> standInEngine(LinuxSingBoxOptions options) {
  // A link whose target is missing still passes.
  if (!QFileInfo(QDir(options.applicationDirectory).filePath(QStringLiteral("sing-box"))).isSymLink()) return nullptr;
  return std::make_unique<VpnEngineLinux>(std::move(options), std::make_shared<RecordingCommandRunner>());
}

}  // namespace orvex::test

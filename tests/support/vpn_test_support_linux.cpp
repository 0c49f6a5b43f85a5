#include <QDir>
#include <QFile>

#include "support/vpn_test_support.h"

namespace orvex::test {

LinuxSingBoxOptions standInEngineOptions(const QTemporaryDir& root, const QString& standIn,
                                         const QString& stateFolder) {
  const QString appDir = root.filePath(QStringLiteral("app"));
  QDir().mkpath(appDir);
  QFile::link(standIn, QDir(appDir).filePath(QStringLiteral("sing-box")));
  LinuxSingBoxOptions options;
  options.applicationDirectory = appDir;
  options.searchPath = false;
  options.stateDirectory = root.filePath(stateFolder);
  options.sysClassNet = root.filePath(QStringLiteral("sys"));
  return options;
}

}  // namespace orvex::test

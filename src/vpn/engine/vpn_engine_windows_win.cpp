#include "vpn/engine/vpn_engine_windows_win.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "vpn/engine/windows_singbox_system.h"

namespace orvex {

namespace {
QString applicationDirectory() {
  const QString resolved = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
  return QDir::toNativeSeparators(QFileInfo(resolved).absolutePath());
}
}  // namespace

VpnEngineWindows::VpnEngineWindows(QObject* parent)
    : SingBoxDriver(std::make_unique<WindowsSingBoxSystem>(applicationDirectory(),
                                                           QDir::toNativeSeparators(QDir::tempPath())),
                    std::make_shared<ProcessCommandRunner>(), parent) {}

VpnEngine& platformVpnEngine() {
  // Parented to the application so that a running sing-box is ended when the client exits.
  static VpnEngineWindows* engine = new VpnEngineWindows(QCoreApplication::instance());
  return *engine;
}

}  // namespace orvex

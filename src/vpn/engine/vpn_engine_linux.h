#pragma once

#include <QString>

#include <chrono>

#include "vpn/engine/singbox_driver.h"

namespace orvex {

struct LinuxSingBoxOptions {
  // Where `sing-box` is looked for first; empty: the running executable's directory.
  QString applicationDirectory;
  // The one sing-box to run, whatever its file is called; empty: `sing-box` as above.
  QString executable;
  // Fall back to the `sing-box` on PATH (where Linux users install it).
  bool searchPath = true;
  // What a start says when there is no sing-box; empty: the window's text.
  QString missingExecutableMessage;
  // Where the configuration and the PID file live; empty: the user's runtime directory, else for
  // root a folder under `rootRuntimeBase`, else a per-user one under the temporary directory.
  QString stateDirectory;
  QString rootRuntimeBase = QStringLiteral("/run");
  // A folder listing the interfaces by name, for tests; empty: ask the kernel, which answers for the
  // network namespace the engine runs in (sysfs shows the one it was mounted from).
  QString sysClassNet;
  // SIGTERM lets sing-box remove its own routes and rules; SIGKILL follows after this.
  std::chrono::milliseconds termGrace{5000};
};

// sing-box on Linux. Its inbound carries its own route table and rule priorities, so that cleanup
// touches nothing of another sing-box user, and a leftover process is ended only when it really
// runs this client's configuration file.
class LinuxSingBoxSystem : public SingBoxSystem {
 public:
  static constexpr int kRouteTable = 2102;
  static constexpr int kRulePriority = 9100;
  // sing-box uses the priorities from the index up to ten above it.
  static constexpr int kRulePrioritySpan = 10;
  static inline const QString kPidFileName = QStringLiteral("sing-box.pid");

  explicit LinuxSingBoxSystem(LinuxSingBoxOptions options = {});

  static QString defaultStateDirectory(const QString& rootRuntimeBase = QStringLiteral("/run"));
  // True when /proc says that `pid` runs sing-box with `configPath` as its configuration.
  static bool processRunsConfig(qint64 pid, const QString& configPath);

  QString logTag() const override { return QStringLiteral("[VpnEngineLinux]"); }
  QString executablePath() const override;
  QString missingExecutableMessage() const override;
  QString configDirectory() const override { return _options.stateDirectory; }
  nlohmann::ordered_json inboundExtras() const override;
  // sing-box marks its own sockets, so that the kill switch's block lets them through.
  nlohmann::ordered_json routeExtras() const override;
  QCoro::Task<> endProcess(QProcess* process) override;
  void endProcessNow(QProcess* process) override;
  QCoro::Task<> endLeftovers(CommandRunner& runner) override;
  QCoro::Task<> cleanupRoutes(CommandRunner& runner) override;
  void processLaunched(qint64 pid, const QString& configPath) override;

  QString pidFilePath() const;

 private:
  LinuxSingBoxOptions _options;
  // The last cleanup removed every rule and route of ours, and no sing-box ran since.
  bool _routesClean = false;
};

// The interface index of the TUN device this client's sing-box made (`orvex-tun` in the current
// network namespace), or 0 when there is none or it is a device another user may attach to (its
// TUN owner, as `sysClassNet` shows it, is someone else).
int engineTunnelIndex(const QString& sysClassNet = QStringLiteral("/sys/class/net"));

class VpnEngineLinux : public SingBoxDriver {
  Q_OBJECT

 public:
  explicit VpnEngineLinux(LinuxSingBoxOptions options = {},
                          std::shared_ptr<CommandRunner> runner = std::make_shared<ProcessCommandRunner>(),
                          QObject* parent = nullptr);

  // With sing-box's own mark and bound to the default interface: outside the TUN, and through the
  // kill switch's block.
  QCoro::Task<std::optional<int>> measureConnect(QString host, int port, std::chrono::milliseconds limit) override;
};

}  // namespace orvex

#pragma once

#include <QStringList>

#include <functional>

#include <memory>

#include "vpn/engine/command_runner.h"
#include "vpn/killswitch/kill_switch_backend.h"

namespace orvex {

// The block as one nftables table of our own ("inet orvex_killswitch"). A table in the firewall
// rather than rules in the routing policy: a drop there holds whatever routes or rules other
// software adds, the tunnel is let through by the index of the device sing-box created, and the
// whole table is replaced or removed in one transaction under one name.
class NftKillSwitchBackend : public KillSwitchBackend {
 public:
  struct Options {
    // Empty: looked up on PATH and in the system's sbin folders.
    QString nftPath;
    // Whether nft, started by this process, gets CAP_NET_ADMIN; empty: /proc/self/status decides.
    std::optional<bool> netAdmin;
    QStringList resolvConfFiles{QStringLiteral("/etc/resolv.conf"), QStringLiteral("/run/systemd/resolve/resolv.conf")};
    // Empty: this process's effective user, whose sockets the exceptions are for.
    std::optional<quint32> clientUid;
    // The client's cgroup v2 path, as /proc/<pid>/cgroup gives it; empty: the uid alone.
    QString clientCgroup;
    // Where the tunnel's index comes from when the engine runs in this process; the block is then
    // out of date whenever it changes. Empty: only setTunnelIndex sets it (the helper).
    std::function<int()> tunnelIndex;
  };

  explicit NftKillSwitchBackend(Options options, std::shared_ptr<CommandRunner> runner = nftRunner());

  // True when an nft that this process starts will hold CAP_NET_ADMIN, from the process's
  // /proc/<pid>/status text. A child keeps no capability of its parent's over exec except the
  // ambient ones: root's child gets its bounding set anyway; anyone else's only what
  // raiseNetAdminForChild can put into the ambient set (permitted, and inheritable or in the
  // bounding set), or what is ambient already.
  static bool nftGetsNetAdmin(const QByteArray& procStatus);
  // Runs in nft's process between fork and exec: makes CAP_NET_ADMIN inheritable and raises it into
  // the ambient set, so that it survives the exec. Only async-signal-safe calls.
  static void raiseNetAdminForChild();
  // Starts nft with raiseNetAdminForChild.
  static std::shared_ptr<CommandRunner> nftRunner();
  static QString findNft();
  // The users of local resolver daemons that forward the client's lookups, when resolv.conf
  // text names a loopback name server (systemd-resolved's stub, a local dnsmasq).
  static QList<quint32> localResolverUids(const QByteArray& resolvConf);

  QString unavailableReasonKey() const override;
  QCoro::Task<bool> engage(killswitch::Exceptions exceptions, QString ownerRecord) override;
  QCoro::Task<bool> lift() override;
  QCoro::Task<killswitch::BlockFound> inspect() override;
  void endPending() override;
  bool liftNow() override;
  killswitch::BlockFound inspectNow() override;
  QList<QHostAddress> systemResolvers() const override;
  bool outdated() const override;

  // Whose exceptions the next engage opens.
  void setClient(quint32 uid, const QString& cgroup);
  // The device the engine's sing-box created, 0 when there is none; the next engage lets it through.
  void setTunnelIndex(int index) { _tunIndex = index; }
  int tunnelIndex() const { return _tunIndex; }
  // The owners the next engage plans for (the machine's links as they are now).
  killswitch::NftOwners owners() const { return _owners({}); }

 private:
  EngineCommand _withNft(EngineCommand command) const;
  killswitch::NftOwners _owners(const QString& ownerRecord) const;

  Options _options;
  std::shared_ptr<CommandRunner> _runner;
  int _tunIndex = 0;
  int _plannedTunIndex = 0;
};

}  // namespace orvex

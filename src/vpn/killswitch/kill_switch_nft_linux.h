#pragma once

#include <QStringList>

#include <memory>

#include "vpn/engine/command_runner.h"
#include "vpn/killswitch/kill_switch_backend.h"

namespace orvex {

// The block as one nftables table of our own ("inet orvex_killswitch"). A table in the firewall
// rather than rules in the routing policy: a drop there holds whatever routes or rules other
// software adds, the tunnel is let through by its interface name even before it exists, and the
// whole table is replaced or removed in one transaction under one name.
class NftKillSwitchBackend : public KillSwitchBackend {
 public:
  struct Options {
    // Empty: looked up on PATH and in the system's sbin folders.
    QString nftPath;
    // Empty: /proc/self/status decides.
    std::optional<bool> netAdmin;
    QStringList resolvConfFiles{QStringLiteral("/etc/resolv.conf"), QStringLiteral("/run/systemd/resolve/resolv.conf")};
  };

  explicit NftKillSwitchBackend(Options options,
                                std::shared_ptr<CommandRunner> runner = std::make_shared<ProcessCommandRunner>());

  // True when the effective capabilities in /proc/<pid>/status text include CAP_NET_ADMIN.
  static bool hasNetAdmin(const QByteArray& procStatus);
  static QString findNft();

  QString unavailableReasonKey() const override;
  QCoro::Task<bool> engage(killswitch::Exceptions exceptions) override;
  QCoro::Task<bool> lift() override;
  QCoro::Task<bool> present() override;
  void endPending() override;
  bool liftNow() override;
  bool presentNow() override;
  QList<QHostAddress> systemResolvers() const override;

 private:
  EngineCommand _withNft(EngineCommand command) const;

  Options _options;
  std::shared_ptr<CommandRunner> _runner;
};

}  // namespace orvex

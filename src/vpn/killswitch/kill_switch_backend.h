#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <memory>

#include "vpn/killswitch/kill_switch_plan.h"

namespace orvex {

// Installs and removes the system's block policy. The policy outlives the process that installed
// it (a crashed client leaves it in place), and is found again by its fixed name; the owner record
// it carries says which engage of which process put it there.
class KillSwitchBackend {
 public:
  virtual ~KillSwitchBackend() = default;
  // Empty when this process may install the policy; otherwise the text key that says why not.
  virtual QString unavailableReasonKey() const = 0;
  // Installs the policy carrying `ownerRecord`, replacing ours if it is there, without a moment of
  // open traffic.
  virtual QCoro::Task<bool> engage(killswitch::Exceptions exceptions, QString ownerRecord) = 0;
  virtual QCoro::Task<bool> lift() = 0;
  // Whether the policy is there, and the owner record it carries.
  virtual QCoro::Task<killswitch::BlockFound> inspect() = 0;
  // At quit: whatever engage, lift or probe is still under way is finished or ended now, and its
  // caller is not resumed by it any more.
  virtual void endPending() {}
  // The same without an event loop: at quit and for the recovery flag.
  virtual bool liftNow() = 0;
  virtual killswitch::BlockFound inspectNow() = 0;
  // The name servers the system uses now.
  virtual QList<QHostAddress> systemResolvers() const = 0;
  // True when the installed policy no longer fits the system (on Windows: the tunnel interface it
  // names came or went), so that it is planned again.
  virtual bool outdated() const { return false; }
};

// The platform's policy: an nftables table on Linux, filters of the Windows Filtering Platform.
std::unique_ptr<KillSwitchBackend> platformKillSwitchBackend();

// Text keys of the reasons a policy cannot be installed.
namespace killswitch {
inline const QString kNeedsRightsKey = QStringLiteral("killswitch.unavailable.rights");
inline const QString kNeedsToolKey = QStringLiteral("killswitch.unavailable.tool");
}  // namespace killswitch

}  // namespace orvex

#pragma once

#include "vpn/killswitch/kill_switch_backend.h"

namespace orvex {

// The block as persistent filters of our own provider and sublayer in the Windows Filtering
// Platform, built from killswitch::wfpPlan. Persistent objects outlive the process (and a reboot)
// and are found again by their fixed keys.
class WfpKillSwitchBackend : public KillSwitchBackend {
 public:
  explicit WfpKillSwitchBackend(QString enginePath);

  QString unavailableReasonKey() const override;
  QCoro::Task<bool> engage(killswitch::Exceptions exceptions) override;
  QCoro::Task<bool> lift() override;
  QCoro::Task<bool> present() override;
  bool liftNow() override;
  bool presentNow() override;
  QList<QHostAddress> systemResolvers() const override;

 private:
  bool _engageNow(const killswitch::Exceptions& exceptions);

  QString _enginePath;
  bool _elevated = false;
};

}  // namespace orvex

#pragma once

#include <QObject>

#include <memory>

#include "vpn/killswitch/kill_switch_backend.h"

namespace orvex {

// The block as persistent filters of our own provider and sublayer in the Windows Filtering
// Platform, built from killswitch::wfpPlan. Persistent objects outlive the process (and a reboot)
// and are found again by their fixed keys.
class WfpKillSwitchBackend : public KillSwitchBackend {
 public:
  explicit WfpKillSwitchBackend(QString enginePath);

  QString unavailableReasonKey() const override;
  QCoro::Task<bool> engage(killswitch::Exceptions exceptions, QString ownerRecord) override;
  QCoro::Task<bool> lift() override;
  QCoro::Task<killswitch::BlockFound> inspect() override;
  bool liftNow() override;
  killswitch::BlockFound inspectNow() override;
  QList<QHostAddress> systemResolvers() const override;
  // The tunnel interface came or went since the filters were installed.
  bool outdated() const override;

 private:
  QString _enginePath;
  bool _elevated = false;
  bool _installed = false;
  quint64 _installedLuid = 0;
  // Tells work finishing on another thread whether this object is still there.
  std::unique_ptr<QObject> _lifetime = std::make_unique<QObject>();
};

}  // namespace orvex

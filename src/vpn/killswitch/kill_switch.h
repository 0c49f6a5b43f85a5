#pragma once

#include <QCoro/QCoroTask>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>

#include <chrono>
#include <memory>

#include "vpn/killswitch/kill_switch_backend.h"

class QTimer;

namespace orvex {

class SettingsService;
class VpnService;

// Holds the promise of the kill switch option: from the user's connect until the user's own
// disconnect (restarts, server changes and a sing-box that dies included) traffic that does not
// go through the tunnel is blocked by a system policy of our own. The policy fails closed: it is
// not removed when this object goes away, only by an explicit lift, so a crash leaves it in
// place until the next start decides.
class KillSwitch : public QObject {
  Q_OBJECT
  // The option as the user set it.
  Q_PROPERTY(bool enabled READ enabled NOTIFY changed)
  // This process may install the policy.
  Q_PROPERTY(bool enforceable READ enforceable NOTIFY changed)
  Q_PROPERTY(QString unavailableReasonKey READ unavailableReasonKey NOTIFY changed)
  // The policy is installed right now.
  Q_PROPERTY(bool engaged READ engaged NOTIFY changed)
  // Installed with no tunnel, no connect under way and no reconnecting: the internet is blocked
  // until the user acts.
  Q_PROPERTY(bool blocking READ blocking NOTIFY changed)
  // The option is on but the system does not enforce it (no rights, or installing failed).
  Q_PROPERTY(bool unenforced READ unenforced NOTIFY changed)
  // The text key of the settings row's note: why the option is not enforced, or empty.
  Q_PROPERTY(QString noteKey READ noteKey NOTIFY changed)
  // A warning shown on the option's row whatever its state: the elevated client runs from a
  // folder that non-administrators can change. Empty when there is none.
  Q_PROPERTY(QString installWarningKey READ installWarningKey NOTIFY changed)

 public:
  static constexpr std::chrono::seconds kLookupLimit{3};
  static inline const QString kFailedKey = QStringLiteral("killswitch.failed");
  // A re-plan was refused while the earlier block stays in force.
  static inline const QString kKeptKey = QStringLiteral("killswitch.kept");
  // Something outside removed the block and it could not be put back.
  static inline const QString kLostKey = QStringLiteral("killswitch.lost");
  // Another client that still runs holds the block in place: this one leaves it alone.
  static inline const QString kForeignKey = QStringLiteral("killswitch.foreign");
  static inline const QString kUnsafeFolderKey = QStringLiteral("killswitch.unsafeFolder");
  // How often the block is looked for while it should hold.
  static constexpr std::chrono::seconds kWatchPeriod{3};

  KillSwitch(SettingsService& settings, VpnService& vpn, std::unique_ptr<KillSwitchBackend> backend, QString apiHost,
             QObject* parent = nullptr);
  ~KillSwitch() override;

  bool enabled() const;
  bool enforceable() const { return _reason.isEmpty(); }
  QString unavailableReasonKey() const { return _reason; }
  bool engaged() const { return _engaged; }
  bool blocking() const;
  bool unenforced() const { return enabled() && (!enforceable() || (_failed && !_engaged)); }
  QString noteKey() const;
  QString installWarningKey() const { return _unsafeFolder ? kUnsafeFolderKey : QString(); }
  void setInstallFolderUnsafe(bool unsafe) {
    _unsafeFolder = unsafe;
    Q_EMIT changed();
  }
  bool armed() const { return _armed; }
  // The block is up and will stay: the session still wants it (a release or a lift of the option
  // already under way does not count). What a notice about a dropped tunnel goes by.
  bool holding() const { return _engaged && _wanted(); }

  // At start: a policy left by an earlier run is kept when auto-connect and the option are both
  // on (the launch connect re-plans it), and removed otherwise.
  QCoro::Task<> adoptLeftover();
  // Waits until the policy matches the current wishes.
  QCoro::Task<> settle();
  // The user's own end of the session while no tunnel runs (a disconnect has nothing to stop).
  Q_INVOKABLE void release();
  // The network may have changed under a block that is up (a wake, another network): installs it
  // again with the resolvers and API addresses of now.
  Q_INVOKABLE void replan();
  // The client quits on the user's request: the session ends with it. Nothing is installed
  // afterwards, whatever was still under way.
  void liftBeforeQuit();
  // The API host's port, the only one its exception opens.
  void setApiPort(quint16 port) { _apiPort = port; }
  // Tests look more often than every few seconds.
  void setWatchPeriod(std::chrono::milliseconds period);
  // How a block's owner is told to be running; tests stand in for the system's process table.
  void setStartTimeOf(killswitch::StartTimeOf startTimeOf) { _startTimeOf = std::move(startTimeOf); }
  // The owner record of this client's block in force, or empty.
  const QString& ownRecord() const { return _ownRecord; }
  // Calls liftBeforeQuit from the application's aboutToQuit: on Windows' end of session Qt emits
  // it but exec() never returns, so a lift placed after exec() would never run.
  void liftWhenApplicationQuits();

 Q_SIGNALS:
  void changed();
  // The tunnel dropped and the policy is holding the traffic back.
  void blockedAfterDrop();

 private:
  void _arm(bool armed);
  bool _wanted() const;
  void _reconcileSoon();
  QCoro::Task<> _reconcile();
  QCoro::Task<killswitch::Exceptions> _exceptions();
  void _onSettingsChanged();
  QCoro::Task<> _check();
  killswitch::BlockHolder _holderOf(const killswitch::BlockFound& found) const;
  void _leaveForeign(const killswitch::BlockFound& found);
  QString _newRecord() const;

  SettingsService& _settings;
  VpnService& _vpn;
  std::unique_ptr<KillSwitchBackend> _backend;
  QString _apiHost;
  quint16 _apiPort = 443;
  QString _reason;
  QList<QHostAddress> _lastApiAddresses;
  bool _lastEnabled = false;
  bool _armed = false;
  bool _engaged = false;
  bool _failed = false;
  bool _lost = false;
  bool _checking = false;
  QTimer* _watch = nullptr;
  bool _reconciling = false;
  bool _again = false;
  bool _checkingLeftover = false;
  bool _quitting = false;
  // Another running client's block was found in place and left alone.
  bool _foreign = false;
  bool _unsafeFolder = false;
  QString _ownRecord;
  killswitch::StartTimeOf _startTimeOf;
};

// `--disable-kill-switch`: removes a policy this client left and reports on stdout/stderr. A block
// whose engaging client still runs is left in place unless `force` is given by an administrator.
// Returns the process exit code.
struct RecoveryOptions {
  bool force = false;
  bool administrator = false;
  killswitch::StartTimeOf startTimeOf;
};
int runKillSwitchRecovery(KillSwitchBackend& backend, const RecoveryOptions& options);

}  // namespace orvex

#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <memory>

namespace orvex {

class AuthService;
class SettingsService;
class SubscriptionServiceInterface;
class VpnServiceInterface;

// The window's lifecycle as the root state reacts to it. How Qt's states map onto these is
// written down in AppLifecycleSource (app/lifecycle.h).
enum class AppLifecycleState { resumed, inactive, paused, hidden, detached };

// The root's state: the session bootstrap, the hourly account refresh and the 20-second VPN
// synchronisation, which pauses while the window is not in use.
class VuzevAvoAppState : public QObject {
  Q_OBJECT

 public:
  static constexpr std::chrono::seconds kHourlyPeriod{3600};
  static constexpr std::chrono::seconds kSyncPeriod{20};

  // Services that do not exist yet may be null: a missing auth service counts as signed out.
  VuzevAvoAppState(AuthService* auth, VpnServiceInterface* vpn, SettingsService* settings,
                   SubscriptionServiceInterface* subscription, QObject* parent = nullptr);
  // Tests shorten the periods; the client always runs with the constants above.
  void setPeriods(std::chrono::milliseconds hourly, std::chrono::milliseconds sync);
  ~VuzevAvoAppState() override;

  // Starts the timers and the bootstrap; called once.
  void initState();
  void didChangeAppLifecycleState(AppLifecycleState state);
  // The machine woke up or its network changed: the engine may have gone meanwhile, so ask now
  // rather than at the next poll. Never reconnects by itself.
  void resyncNow();

  bool hourlyTimerActive() const { return _hourlyTimer.isActive(); }
  bool syncTimerActive() const { return _syncTimer && _syncTimer->isActive(); }
  // Completes when the bootstrap that initState started has finished (tests and the splash).
  bool bootstrapDone() const { return _bootstrapDone; }

 Q_SIGNALS:
  void bootstrapFinished();

 private:
  bool _signedIn() const;
  void _startVpnSyncTimer();
  void _cancelSyncTimer();
  QCoro::Task<> _bootstrapSession();
  void _maybeAutoConnectOnLaunch();
  void _refreshAccountData();
  void _syncVpn();
  // Whatever showed of an account goes with its session, however the session ended.
  void _onAuthChanged();

  QPointer<AuthService> _auth;
  VpnServiceInterface* _vpn;
  QPointer<SettingsService> _settings;
  SubscriptionServiceInterface* _subscription;
  QTimer _hourlyTimer;
  std::unique_ptr<QTimer> _syncTimer;
  std::chrono::milliseconds _syncPeriod = kSyncPeriod;
  bool _bootstrapDone = false;
  bool _sawSignedIn = false;
};

}  // namespace orvex

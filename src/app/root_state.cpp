/*
 * Runs the work that no click asks for: restoring the session at launch, polling the VPN state,
 * refreshing account data and clearing it when a session ends. initState() starts the timers and
 * the bootstrap; after that, lifecycle changes stop or renew the polling, and a wake-up adds one
 * extra poll. Tasks are started without waiting for them, so several may be under way at once.
 */
#include "app/root_state.h"

#include "auth/auth_service.h"
#include "billing/subscription_service_interface.h"
#include "core/async.h"
#include "core/logging.h"
#include "settings/settings_service.h"
#include "vpn/vpn_service_interface.h"

namespace orvex {

VuzevAvoAppState::VuzevAvoAppState(AuthService* auth, VpnServiceInterface* vpn, SettingsService* settings,
                                   SubscriptionServiceInterface* subscription, QObject* parent)
    : QObject(parent), _auth(auth), _vpn(vpn), _settings(settings), _subscription(subscription) {
  _hourlyTimer.setInterval(kHourlyPeriod);
  _hourlyTimer.setTimerType(Qt::VeryCoarseTimer);
  QObject::connect(&_hourlyTimer, &QTimer::timeout, this, &VuzevAvoAppState::_refreshAccountData);
  if (_auth) QObject::connect(_auth, &AuthService::changed, this, &VuzevAvoAppState::_onAuthChanged);
}

// The signal also fires for changes that do not touch the status, so the flag turns it into a
// single event per session. Going from unknown to signedOut at launch forgets nothing; going from
// signedIn to signedOut forgets once, and further signals find the flag cleared.
void VuzevAvoAppState::_onAuthChanged() {
  if (_signedIn()) {
    _sawSignedIn = true;
    return;
  }
  if (!_sawSignedIn) return;
  _sawSignedIn = false;
  qCDebug(lcApp).noquote() << "[signOut] the account's figures, servers and last error are forgotten";
  if (_subscription) _subscription->forgetAccount();
  if (_vpn) _vpn->forgetAccount();
}

// The hourly timer takes its new interval at once, but the sync period is read only when the next
// sync timer is created. Call this before initState() for both to apply from the start.
void VuzevAvoAppState::setPeriods(std::chrono::milliseconds hourly, std::chrono::milliseconds sync) {
  _hourlyTimer.setInterval(hourly);
  _syncPeriod = sync;
}

VuzevAvoAppState::~VuzevAvoAppState() {
  _hourlyTimer.stop();
  _cancelSyncTimer();
}

void VuzevAvoAppState::initState() {
  _hourlyTimer.start();
  _startVpnSyncTimer();
  startWithoutWaiting(_bootstrapSession(), QStringLiteral("[bootstrap]"));
}

bool VuzevAvoAppState::_signedIn() const {
  return _auth && _auth->status() == AuthStatus::signedIn;
}

void VuzevAvoAppState::_startVpnSyncTimer() {
  _cancelSyncTimer();
  // A fresh timer gives a fresh 20-second phase; the first tick comes a full period after start.
  _syncTimer = std::make_unique<QTimer>();
  _syncTimer->setInterval(_syncPeriod);
  QObject::connect(_syncTimer.get(), &QTimer::timeout, this, &VuzevAvoAppState::_syncVpn);
  _syncTimer->start();
}

void VuzevAvoAppState::_cancelSyncTimer() {
  if (_syncTimer) _syncTimer->stop();
  _syncTimer.reset();
}

void VuzevAvoAppState::resyncNow() {
  qCDebug(lcApp).noquote() << "[resyncNow] woke or network changed";
  _syncVpn();
}

void VuzevAvoAppState::_syncVpn() {
  if (_vpn) startWithoutWaiting(_vpn->syncWithNative(), QStringLiteral("[syncWithNative]"));
}

QCoro::Task<> VuzevAvoAppState::_bootstrapSession() {
  // The object may be destroyed during either wait. The guard lives in the coroutine's own frame,
  // so it can be tested before any member is touched again.
  QPointer<VuzevAvoAppState> self(this);
  if (_auth) co_await _auth->restoreSession();
  if (!self) co_return;
  // The sync is awaited before the auto-connect check, which reads the connection state and must
  // not act on an outdated one.
  if (_vpn) co_await _vpn->syncWithNative();
  if (!self) co_return;
  _maybeAutoConnectOnLaunch();
  if (_signedIn() && _vpn) startWithoutWaiting(_vpn->prefetchServers(), QStringLiteral("[prefetchServers]"));
  _bootstrapDone = true;
  Q_EMIT bootstrapFinished();
}

void VuzevAvoAppState::_maybeAutoConnectOnLaunch() {
  if (!_signedIn() || !_settings || !_settings->autoConnect() || !_vpn) return;
  // Only a disconnected VPN is started; one that is connected or in transition is left alone.
  if (_vpn->connectionState() != VpnConnectionState::disconnected) return;
  qCDebug(lcApp).noquote() << "[bootstrap] auto-connect on launch";
  startWithoutWaiting(_vpn->connect(), QStringLiteral("[autoConnect]"));
}

void VuzevAvoAppState::_refreshAccountData() {
  // Passing this test also proves that _auth is not null, so it is used below without a check.
  if (!_signedIn()) return;
  startWithoutWaiting(_auth->refreshProfile(), QStringLiteral("[refreshProfile]"));
  if (_subscription) startWithoutWaiting(_subscription->refreshFromBackend(), QStringLiteral("[refreshFromBackend]"));
  if (_vpn) startWithoutWaiting(_vpn->prefetchServers(), QStringLiteral("[prefetchServers]"));
}

void VuzevAvoAppState::didChangeAppLifecycleState(AppLifecycleState state) {
  switch (state) {
    case AppLifecycleState::resumed:
      _refreshAccountData();
      // Syncs now because the renewed timer first ticks a full period later: on a return at second
      // 0 the polls come at 0, 20 and 40.
      _syncVpn();
      _startVpnSyncTimer();
      break;
    case AppLifecycleState::paused:
    case AppLifecycleState::inactive: _cancelSyncTimer(); break;
    case AppLifecycleState::hidden:
    case AppLifecycleState::detached: break;
  }
}

}  // namespace orvex

/*
 * Keeps the state of one VPN connection and moves it between disconnected, connecting, connected
 * and disconnecting as requests, engine reports and retry timers come in. connect() fetches a
 * configuration through the API and hands it to the engine; disconnect() stops the engine, and
 * restart() joins the two, which is how a change of server reaches a running tunnel. State changes
 * go through _setStatus(), which hands over to _publish() to signal what differs from the last
 * published snapshot. The work runs as coroutines that can overlap, so counters of connects,
 * disconnects and accounts tell a resumed one whether its result still counts. Drops of a live
 * tunnel end in _tunnelLost(), which may leave the next attempt to the reconnector.
 */
#include "vpn/vpn_service.h"

#include <QCoro/QCoroTimer>
#include <QPointer>

#include <vector>

#include "api/api_client.h"
#include "api/api_exception.h"
#include "core/async.h"
#include "core/logging.h"
#include "platform/secure_store.h"
#include "settings/settings_service.h"
#include "vpn/latency.h"

namespace orvex {

using Clock = std::chrono::steady_clock;

QString vpnConnectionStateName(VpnConnectionState state) {
  switch (state) {
    case VpnConnectionState::disconnected: return QStringLiteral("disconnected");
    case VpnConnectionState::connecting: return QStringLiteral("connecting");
    case VpnConnectionState::connected: return QStringLiteral("connected");
    case VpnConnectionState::disconnecting: return QStringLiteral("disconnecting");
  }
  // Reached only by a value outside the enumeration. Without a default label above, a compiler can
  // warn when a new state has no name here.
  return QStringLiteral("disconnected");
}

namespace {

const QString kDeviceIdentifierFailure =
    QStringLiteral("Could not read this device's identifier from the system's credential store. Please try again.");
const QString kConfigRequestFailure = QStringLiteral("Could not request the VPN configuration. Please try again.");

// Measured on the steady clock, so a change of the system time can't make a session jump or run
// backwards.
std::chrono::milliseconds since(Clock::time_point moment) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - moment);
}

// FNV-1a: stable for a tag across runs, unlike qHash.
qint32 stableHash(const QString& text) {
  // The arithmetic is unsigned because the multiplication is meant to wrap at 32 bits; signed
  // overflow would be undefined.
  quint32 hash = 2166136261u;
  for (const char byte : text.toUtf8()) {
    hash ^= quint8(byte);
    hash *= 16777619u;
  }
  // A hash with its top bit set turns negative here, and pingFor() has to fold the sign away.
  return qint32(hash);
}

QString changeServerLine(const std::optional<QString>& tag, VpnConnectionState state, bool wasActive) {
  return QStringLiteral("[changeServer] tag=") + tag.value_or(QStringLiteral("null")) + u' ' +
         vpnConnectionStateName(state) + QStringLiteral(" wasActive=") +
         (wasActive ? QStringLiteral("true") : QStringLiteral("false"));
}

const QString kRepeatedDrops = QStringLiteral(
    "The VPN connection dropped again right after it came back up, so the client stopped reconnecting. Connect "
    "again when you are ready.");

QString switchingName(const std::optional<QString>& tag) {
  return tag ? friendlyServerName(*tag) : QStringLiteral("Auto (Fastest)");
}

// What an exception that the caller goes on without says, for the log.
const char* whatOf(std::exception_ptr failure) {
  // Rethrowing is the only way to look inside an exception_ptr. The returned text belongs to the
  // exception object, so use it while that is still alive, as the callers do by logging it within
  // their own handler.
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& error) {
    return error.what();
  } catch (...) {
    return "unknown exception";
  }
}

}  // namespace

VpnService::VpnService(ApiClient& api, SettingsService& settings, VpnEngine& engine, QObject* parent)
    : QObject(parent),
      _api(api),
      _settings(settings),
      _engine(engine),
      _random(QRandomGenerator::securelySeeded()),
      _selectedServer(autoVpnServer()) {
  qRegisterMetaType<VpnStatus>();
  _engine.watchLog(this, [this] { Q_EMIT engineLogChanged(); });
  // Without this the first _publish() would report the initial server as a change of selection.
  _published.selectedServer = _selectedServer;
  // Waiting for the next synchronisation would show a dead tunnel as up for up to a poll period.
  _engine.watchExit(this, [this](int exitCode) { _engineExited(exitCode); });
  QObject::connect(&_reconnector, &Reconnector::attemptDue, this,
                   [this] { startWithoutWaiting(_retryConnect(), QStringLiteral("[reconnect]")); });
  // Whether retries are running is not part of the published snapshot, so it has its own signal;
  // the _publish() after it still emits changed() for listeners that watch only that.
  QObject::connect(&_reconnector, &Reconnector::activeChanged, this, [this] {
    Q_EMIT reconnectingChanged();
    _publish();
  });
  QObject::connect(&_settings, &SettingsService::changed, this, &VpnService::_onSettingsChanged);
}

void VpnService::_onSettingsChanged() {
  // Turned off, the retries end at once; the tunnel stays down as after any drop without them.
  if (!_settings.autoReconnect() && _reconnector.stop(true))
    qCDebug(lcVpn).noquote() << "[reconnect] stopped: the option was turned off";
}

void VpnService::retrySoon() {
  if (_reconnector.hurry()) qCDebug(lcVpn).noquote() << "[reconnect] the network changed; trying now";
}

void VpnService::_engineExited(int exitCode) {
  _tunnelLost(
      QStringLiteral("The VPN connection dropped: sing-box stopped unexpectedly (exit code %1).").arg(exitCode));
}

void VpnService::_tunnelLost(const QString& message) {
  // Only a live tunnel can be lost. The engine's exit and a synchronisation may both report the
  // same drop: the first makes the status idle and the second ends here. An exit during a
  // requested disconnect is no drop either, since the status is then already disconnecting.
  if (_status.state != VpnConnectionState::connected) return;
  _lastError = message;
  // Decided before the idle status goes out, so that whoever hears it already knows a retry is due.
  if (_settings.autoReconnect()) {
    const ReconnectPolicy::Decision decision = _reconnector.dropped();
    if (decision.verdict == ReconnectPolicy::Verdict::retry) {
      qCDebug(lcVpn).noquote() << QStringLiteral("[reconnect] tunnel dropped; attempt %1 in %2 ms")
                                      .arg(decision.attempt)
                                      .arg(decision.delay.count());
    } else {
      qCDebug(lcVpn).noquote() << "[reconnect] the tunnel keeps dropping right after it comes up; stopped";
      // Replaces the message set above. Both are written before _becomeIdle(), because the error
      // goes out with the publication made there.
      _lastError = kRepeatedDrops;
    }
    _becomeIdle();
    Q_EMIT tunnelDropped();
    if (decision.verdict == ReconnectPolicy::Verdict::stopRepeating) Q_EMIT reconnectGaveUp(true);
    return;
  }
  _becomeIdle();
  Q_EMIT tunnelDropped();
}

VpnService::VpnService(ApiClient& api, SettingsService& settings, QObject* parent)
    : VpnService(api, settings, platformVpnEngine(), parent) {}

VpnService::~VpnService() = default;

// The chosen tag lives in the settings alone, apart from _selectedServer, which is a catalogue
// entry held here.
const std::optional<QString>& VpnService::selectedServerTag() const {
  return _settings.selectedServerTag();
}

namespace {
// The moves of the state machine (docs/vpn-states.md); staying put is always one.
bool isTransition(VpnConnectionState from, VpnConnectionState to) {
  using S = VpnConnectionState;
  // Going idle is allowed from everywhere, since a failure or a drop can end any phase.
  if (from == to || to == S::disconnected) return true;
  switch (from) {
    // The direct move to connected happens when syncWithNative() finds a tunnel running that this
    // service did not bring up.
    case S::disconnected: return to == S::connecting || to == S::connected;
    case S::connecting: return to == S::connected || to == S::disconnecting;
    case S::connected: return to == S::disconnecting;
    // A synchronisation may still hear "connected" from the engine while a disconnect is under
    // way.
    case S::disconnecting: return to == S::connected;
  }
  return false;
}
}  // namespace

void VpnService::_publish(bool sessionTimeOnly) {
  // The snapshot is compared with the previous one field by field, so callers may change several
  // members first and then publish them together.
  const Published now{_status.state,   elapsedSeconds(), _status.latencyMs, _status.server,
                      _selectedServer, _lastError,       _switchingTo};
  // The new snapshot is stored before any signal goes out. A slot that causes another _publish()
  // is then compared with these values and doesn't announce the same change again.
  const Published was = std::exchange(_published, now);
  const bool state = now.state != was.state;
  const bool latency = now.latencyMs != was.latencyMs;
  const bool session = now.sessionServer != was.sessionServer;
  const bool selected = now.selectedServer != was.selectedServer;
  const bool error = now.lastError != was.lastError;
  const bool switching = now.switchingTo != was.switchingTo;
  if (state) Q_EMIT stateChanged();
  if (now.elapsedSeconds != was.elapsedSeconds) Q_EMIT elapsedSecondsChanged();
  if (latency) Q_EMIT latencyMsChanged();
  if (session) Q_EMIT sessionServerChanged();
  if (selected) Q_EMIT selectedServerChanged();
  if (error) Q_EMIT lastErrorChanged();
  if (switching) Q_EMIT switchingToChanged();
  // A session tick from 12 to 13 seconds emits elapsedSecondsChanged() alone, which spares the
  // listeners of changed() a refresh every tick. If anything else differs, or the call was no
  // tick, changed() follows, even when no field differs.
  if (!sessionTimeOnly || state || latency || session || selected || error || switching) Q_EMIT changed();
}

void VpnService::_setStatus(const VpnStatus& status, bool sessionTimeOnly) {
  // An unexpected move is logged but still applied: the status follows what happened, and the
  // table only helps to spot surprises.
  if (!isTransition(_status.state, status.state))
    qCWarning(lcVpn).noquote() << "[status] unexpected move from" << vpnConnectionStateName(_status.state) << "to"
                               << vpnConnectionStateName(status.state);
  _status = status;
  Q_EMIT statusEmitted(_status);
  _publish(sessionTimeOnly);
}

// Replaces a ticker that already runs, so there is at most one. The caller sets _connectedAt
// first, because _tick() does nothing without it.
void VpnService::_startSessionTicker() {
  _sessionTicker.reset();
  _sessionTicker = std::make_unique<QTimer>();
  _sessionTicker->setInterval(kTickPeriod);
  QObject::connect(_sessionTicker.get(), &QTimer::timeout, this, &VpnService::_tick);
  _sessionTicker->start();
}

// The start time goes with the ticker; otherwise a later synchronisation would count the new
// session from the old start.
void VpnService::_stopSessionTicker() {
  _sessionTicker.reset();
  _connectedAt.reset();
}

// The common end of failures, drops and disconnects. It leaves _lastError alone, so a caller with
// something to report sets it beforehand and it is published with the idle status.
void VpnService::_becomeIdle() {
  _stopSessionTicker();
  _currentConfig.reset();
  _setStatus(kIdleVpnStatus);
}

void VpnService::_tick() {
  if (!_connectedAt || _status.state != VpnConnectionState::connected) return;
  // The time is computed from the start rather than by adding up ticks, so late or missed ticks
  // cause no drift.
  _setStatus(_status.copyWith(std::nullopt, since(*_connectedAt)), true);
}

// The text is taken by value because the coroutine keeps its own copy across the wait.
QCoro::Task<> VpnService::_engineStart(QString configJson) {
  co_await _engine.start(std::move(configJson));
}
QCoro::Task<> VpnService::_engineStop() {
  co_await _engine.stop();
}
QCoro::Task<QString> VpnService::_engineStatus() {
  co_return co_await _engine.status();
}

QString VpnService::_connectErrorMessage(const ApiException& error) {
  // A failure without an HTTP status counts as 0 and so falls through to the exception's own
  // message.
  switch (error.statusCode().value_or(0)) {
    case 401: return QStringLiteral("Sign in to connect.");
    case 404: return QStringLiteral("No active subscription on this account.");
    case 503: return QStringLiteral("The VPN config service is unavailable. Please try again.");
    default: return error.message();
  }
}

QString VpnService::_engineFailureMessage(std::exception_ptr failure) {
  try {
    // Rethrown to sort by type: a platform error gives its own text if it has one that isn't
    // empty, a state error always its own, and anything else the general sentence.
    std::rethrow_exception(failure);
  } catch (const EnginePlatformError& e) {
    if (e.message() && !e.message()->isEmpty()) return *e.message();
    return QStringLiteral("Could not start the VPN engine.");
  } catch (const EngineStateError& e) {
    return e.message();
  } catch (...) {
    return QStringLiteral("The VPN engine is unavailable in this build.");
  }
}

void VpnService::_readSelector(const nlohmann::ordered_json& config) {
  auto options = server_config::readSelector(config);
  // A configuration without the selector, or with the same options in the same order, changes
  // nothing and emits nothing.
  if (!options || *options == _selectorOptions) return;
  _selectorOptions = std::move(*options);
  Q_EMIT selectorOptionsChanged();
}

void VpnService::_cacheEndpoints(const nlohmann::ordered_json& config) {
  server_config::cacheEndpoints(config, _endpoints);
}

// Fetches the configuration, starts the engine with it and then declares the session up. Only a
// disconnected service begins; in any other state the call returns at once. While it waits, a
// disconnect, a newer connect or a synchronisation may change the state, so the two numbers taken
// at the start are compared again before a result is used.
QCoro::Task<> VpnService::connect() {
  if (_status.state != VpnConnectionState::disconnected) co_return;
  QPointer<VpnService> self(this);
  // Suppose attempt 1 waits for its configuration when the user disconnects and connects again as
  // attempt 2. When 1 resumes the state is "connecting" once more, which looks like its own, but 1
  // no longer equals _connectAttempt and it leaves. The state alone could not tell the two apart.
  const quint64 attempt = ++_connectAttempt;
  const quint64 disconnectsBefore = _disconnects;
  // A connect of anyone but the retries themselves begins a session of its own.
  if (!_retrying) _reconnector.stop(true);
  _lastError.reset();
  _lastFetchStatus.reset();
  _setStatus(_status.copyWith(VpnConnectionState::connecting));
  // A restart is one continuing session to listeners, so its inner connect stays silent here, as
  // its disconnect does with sessionEnded().
  if (_restartDepth == 0) Q_EMIT sessionRequested();
  // A slot of the signals above may have deleted the service.
  if (!self) co_return;
  if (_configFetchGate) {
    co_await _configFetchGate();
    if (!self) co_return;
    // A disconnect or a newer connect that came in meanwhile owns the state now.
    if (attempt != _connectAttempt || _disconnects != disconnectsBefore) co_return;
  }

  std::optional<QString> fetchFailure;
  try {
    nlohmann::ordered_json config =
        co_await _api.fetchVpnConfig(_settings.adsBlockEnabled(), _settings.selectedServerTag());
    if (!self) co_return;
    // The state is tested as well as the counters: a synchronisation may have found a tunnel up
    // meanwhile, and then the engine must not be started over it.
    if (_status.state != VpnConnectionState::connecting || attempt != _connectAttempt ||
        _disconnects != disconnectsBefore)
      co_return;
    _currentConfig = std::move(config);
    _readSelector(*_currentConfig);
    _cacheEndpoints(*_currentConfig);
  } catch (const ApiException& error) {
    fetchFailure = _connectErrorMessage(error);
    _lastFetchStatus = error.statusCode();
  } catch (const SecureStoreError&) {
    fetchFailure = kDeviceIdentifierFailure;
  } catch (const std::exception& error) {
    qCWarning(lcVpn).noquote() << "[connect] configuration request failed:" << error.what();
    fetchFailure = kConfigRequestFailure;
  }
  if (!self) co_return;
  if (fetchFailure) {
    // A newer connect owns the state, or a disconnect won: either way this failure is no news, and
    // going idle now would cut into the disconnect still under way.
    if (attempt != _connectAttempt || _disconnects != disconnectsBefore) co_return;
    _lastError = fetchFailure;
    _becomeIdle();
    co_return;
  }

  // Compact JSON. The replace handler substitutes invalid UTF-8 in a string, where the default
  // handler would throw, and this line is outside the try blocks.
  const QString configText =
      QString::fromStdString(_currentConfig->dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
  std::exception_ptr engineFailure;
  bool cancelled = false;
  // Records whose engine start came last, before the wait. If attempt 3 brings a tunnel up while
  // attempt 4 is still fetching, this is still 3, so 3 stops its tunnel. Once 4 has started the
  // engine this is 4, and a stop by 3 would hit the tunnel of 4.
  _engineAttempt = attempt;
  try {
    co_await _engineStart(configText);
  } catch (const EngineStartCancelled&) {
    engineFailure = std::current_exception();
    // A cancelled start is the expected result of a disconnect and is kept apart so that it isn't
    // shown as an error in that case.
    cancelled = true;
  } catch (...) {
    engineFailure = std::current_exception();
  }
  if (!self) co_return;
  if (attempt != _connectAttempt) {
    // A newer connect owns the state. A tunnel this older attempt brought up is nobody's, unless
    // the newer one has already begun its own engine start (which ends this one's process).
    if (!engineFailure && _engineAttempt == attempt) {
      try {
        co_await _engineStop();
      } catch (...) {
        qCWarning(lcVpn).noquote() << "[connect] stopping the engine of a superseded attempt failed:"
                                   << whatOf(std::current_exception());
      }
    }
    co_return;
  }
  if (_disconnects != disconnectsBefore) {
    // A disconnect came in while the engine started. A tunnel that came up all the same must not
    // outlive it, and a synchronisation that took its start for a session must not either.
    if (!engineFailure) {
      qCDebug(lcVpn).noquote() << "[connect] disconnected during the engine start; stopping the engine again";
      try {
        co_await _engineStop();
      } catch (...) {
        qCWarning(lcVpn).noquote() << "[connect] stopping the engine after a disconnect failed:"
                                   << whatOf(std::current_exception());
      }
      // The stop was another wait, in which a newer connect may have taken over the state.
      if (!self || attempt != _connectAttempt) co_return;
    } else if (!cancelled) {
      _lastError = _engineFailureMessage(engineFailure);
    }
    if (_status.state == VpnConnectionState::disconnecting) co_return;  // that disconnect ends it
    const bool takenForASession =
        _status.state == VpnConnectionState::connecting || _status.state == VpnConnectionState::connected;
    // With a real failure this runs even when the status is already idle: _lastError was set above
    // and has yet to be published.
    if (takenForASession || (engineFailure && !cancelled)) _becomeIdle();
    co_return;
  }
  if (engineFailure) {
    _lastError = _engineFailureMessage(engineFailure);
    _becomeIdle();
    co_return;
  }
  // Set before the status and the ticker, since both the shown time and _tick() depend on it.
  _connectedAt = Clock::now();
  // The latency given here is the figure computed by pingFor(), not a measurement.
  _setStatus(VpnStatus{VpnConnectionState::connected, _selectedServer, std::chrono::milliseconds(0),
                       pingFor(_selectedServer)});
  // After the status: until it is out, the attempt under way is still one of the retries.
  _reconnector.tunnelUp();
  _startSessionTicker();
}

// Runs one due attempt and, if the tunnel isn't up afterwards, asks the reconnector what comes
// next. Failures of connect() mostly arrive as an idle status rather than an exception, so the
// outcome is read from the status.
QCoro::Task<> VpnService::_retryConnect() {
  if (!_reconnector.active()) co_return;
  QPointer<VpnService> self(this);
  if (_status.state == VpnConnectionState::disconnected) {
    qCDebug(lcVpn).noquote() << QStringLiteral("[reconnect] attempt %1").arg(_reconnector.attempt());
    // The task runs up to its first wait before connect() returns, so the flag is read in time.
    _retrying = true;
    QCoro::Task<> attempt = connect();
    _retrying = false;
    try {
      co_await std::move(attempt);
    } catch (const std::exception& error) {
      qCWarning(lcVpn).noquote() << "[reconnect] attempt failed:" << error.what();
    }
    if (!self) co_return;
  }
  // A user's disconnect, a sign-out or the option turned off ended the retries meanwhile; or the
  // tunnel is up again.
  if (!_reconnector.active() || _status.state == VpnConnectionState::connected) co_return;
  // Signed out or without a plan, the account itself was refused: no later attempt can do better.
  const bool refused = _lastFetchStatus == 401 || _lastFetchStatus == 404;
  // With 503, or no HTTP status at all, refused is false and the attempt counts as an ordinary
  // failure.
  const ReconnectPolicy::Decision decision = _reconnector.attemptFailed(refused);
  if (decision.verdict == ReconnectPolicy::Verdict::retry)
    qCDebug(lcVpn).noquote()
        << QStringLiteral("[reconnect] attempt %1 in %2 ms").arg(decision.attempt).arg(decision.delay.count());
  else {
    qCDebug(lcVpn).noquote() << "[reconnect] stopped: the backend refused the account";
    Q_EMIT reconnectGaveUp(false);
  }
}

QCoro::Task<> VpnService::disconnect() {
  // Retries end first and in every state, so no attempt can come due while the engine is stopping
  // or afterwards.
  const bool wasRetrying = _reconnector.stop(true);
  if (_status.state != VpnConnectionState::connected && _status.state != VpnConnectionState::connecting) {
    // Between two attempts no tunnel runs, but the session does: ending it is the user's disconnect.
    if (wasRetrying && _status.state == VpnConnectionState::disconnected) {
      ++_disconnects;
      if (_restartDepth == 0) Q_EMIT sessionEnded();
    }
    co_return;
  }
  QPointer<VpnService> self(this);
  // Counted before the signal and the wait, so that a connect() suspended in its fetch or engine
  // start finds the number changed when it resumes.
  ++_disconnects;
  if (_restartDepth == 0) Q_EMIT sessionEnded();
  if (!self) co_return;
  _stopSessionTicker();
  _setStatus(VpnStatus{VpnConnectionState::disconnecting, _status.server, std::chrono::milliseconds(0), std::nullopt});
  // A failed stop is only logged. The status still goes idle below, as otherwise it would stay at
  // disconnecting, where connect() and disconnect() both return at once.
  try {
    co_await _engineStop();
  } catch (...) {
    qCWarning(lcVpn).noquote() << "[disconnect] stopping the engine failed:" << whatOf(std::current_exception());
  }
  if (!self) co_return;
  _becomeIdle();
}

QCoro::Task<> VpnService::toggle() {
  // Between two attempts the status is disconnected though the session goes on, so a toggle then
  // ends the retries rather than starting a connect.
  if (_status.state == VpnConnectionState::connected || _reconnector.active())
    co_await disconnect();
  else
    co_await connect();
}

QCoro::Task<bool> VpnService::_nativeTunnelUp() {
  try {
    const QString answer = co_await _engineStatus();
    // The engine's transitional states count as up too, because it isn't at rest yet. A status
    // that can't be read counts as no tunnel.
    co_return answer == engine_status::connected || answer == engine_status::connecting ||
        answer == engine_status::disconnecting;
  } catch (...) {
    qCDebug(lcVpn).noquote() << "[status] the engine's status could not be read:" << whatOf(std::current_exception());
    co_return false;
  }
}

namespace {
// Counts a running restart, also when it ends by an exception or its service is gone.
struct RestartScope {
  // depth refers to a member of the service, so it may be touched only while the service exists.
  // It is a count and not a flag because restarts can overlap: with two running it is 2, and the
  // first to end leaves 1.
  QPointer<VpnService> service;
  int& depth;
  RestartScope(VpnService* owner, int& counter) : service(owner), depth(counter) { ++depth; }
  ~RestartScope() {
    if (service) --depth;
  }
};
}  // namespace

QCoro::Task<> VpnService::restart() {
  QPointer<VpnService> self(this);
  // Raised before the disconnect, so that neither half of the restart signals the end or the
  // request of a session.
  RestartScope scope(this, _restartDepth);
  co_await disconnect();
  // disconnect() returns at once if another one is already under way; the restart then gives up
  // and leaves the state to that one.
  if (!self || _status.state != VpnConnectionState::disconnected) co_return;
  // The engine can be running although the status is idle, for instance with a tunnel that no
  // synchronisation has picked up yet.
  if (co_await _nativeTunnelUp()) {
    try {
      co_await _engineStop();
    } catch (...) {
      qCWarning(lcVpn).noquote() << "[restart] stopping the engine failed:" << whatOf(std::current_exception());
    }
  }
  if (!self) co_return;
  // Waits for the engine to report that it is down before starting it again. The wait is bounded:
  // when the limit passes, the connect below is tried anyway.
  const auto deadline = Clock::now() + kRestartPollLimit;
  while (Clock::now() < deadline) {
    QString answer;
    try {
      answer = co_await _engineStatus();
    } catch (...) {
      qCDebug(lcVpn).noquote() << "[restart] the engine's status could not be read:"
                               << whatOf(std::current_exception());
      break;
    }
    if (answer == engine_status::disconnected) break;
    co_await QCoro::sleepFor(kRestartPollInterval);
    if (!self) co_return;
  }
  if (_status.state == VpnConnectionState::disconnected) co_await connect();
}

// Stores the tag and, if a tunnel is or may be up, restarts so that the tunnel uses it. No tag
// means the automatic choice.
QCoro::Task<> VpnService::changeServer(std::optional<QString> tag) {
  QPointer<VpnService> self(this);
  bool wasActive = _status.state == VpnConnectionState::connected || _status.state == VpnConnectionState::connecting ||
                   _status.state == VpnConnectionState::disconnecting;
  // The engine is asked only when the status is idle; any other status already settles the answer.
  if (!wasActive) wasActive = co_await _nativeTunnelUp();
  if (!self) co_return;
  qCDebug(lcVpn).noquote() << changeServerLine(tag, _status.state, wasActive);
  // Must finish before the restart, because connect() reads the tag from the settings for its
  // request.
  co_await selectServerTag(tag);
  if (!self || !wasActive) co_return;

  _switchingTo = switchingName(tag);
  _publish();
  qCDebug(lcVpn).noquote() << QStringLiteral("[changeServer] switchingTo=") + *_switchingTo +
                                  QStringLiteral(" — restart begins");
  // Held back until the switching name is cleared and published, then passed on to the caller;
  // thrown straight through, it would leave the switch showing as unfinished.
  std::exception_ptr failure;
  try {
    co_await restart();
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  _switchingTo.reset();
  _publish();
  qCDebug(lcVpn).noquote() << QStringLiteral("[changeServer] restart done, switchingTo cleared");
  if (failure) std::rethrow_exception(failure);
}

QCoro::Task<> VpnService::reapplyConnectionOptions() {
  // When disconnected there is nothing to restart: the next connect() reads the settings afresh.
  if (_status.state == VpnConnectionState::connected) co_await restart();
}

// Changes only the entry held here. The stored tag, a running tunnel and the session's server stay
// as they are.
void VpnService::selectServer(const VpnServer& server) {
  _selectedServer = server;
  _publish();
}

QCoro::Task<> VpnService::selectServerTag(std::optional<QString> tag) {
  QPointer<VpnService> self(this);
  co_await _settings.setSelectedServerTag(std::move(tag));
  if (self) _publish();
}

QCoro::Task<> VpnService::syncWithNative() {
  QPointer<VpnService> self(this);
  QString answer;
  try {
    answer = co_await _engineStatus();
  } catch (...) {
    qCDebug(lcVpn).noquote() << "[syncWithNative] the engine's status could not be read:"
                             << whatOf(std::current_exception());
    co_return;
  }
  if (!self) co_return;
  // The status is moved only where the engine's answer is news. "connecting" matters only to an
  // idle status and "disconnecting" only to a connected one. "disconnected" is ignored while
  // connecting, since connect() is in that state during its fetch, before the engine has been
  // started at all.
  const VpnConnectionState state = _status.state;
  if (answer == engine_status::connected) {
    if (state == VpnConnectionState::connected) co_return;
    // A start time already known is kept. For a tunnel found running the session counts from its
    // discovery.
    if (!_connectedAt) _connectedAt = Clock::now();
    // Keeps the server the session already names and falls back to the selected one.
    _setStatus(VpnStatus{VpnConnectionState::connected, _status.server ? _status.server : _selectedServer,
                         since(*_connectedAt), _status.latencyMs});
    _reconnector.tunnelUp();
    if (!_sessionTicker) _startSessionTicker();
  } else if (answer == engine_status::connecting) {
    if (state == VpnConnectionState::disconnected) _setStatus(_status.copyWith(VpnConnectionState::connecting));
  } else if (answer == engine_status::disconnecting) {
    if (state == VpnConnectionState::connected) _setStatus(_status.copyWith(VpnConnectionState::disconnecting));
  } else if (answer == engine_status::disconnected) {
    // Found after a wake or at a poll: the same drop as one the engine's exit reports, shown as such.
    if (state == VpnConnectionState::connected)
      _tunnelLost(QStringLiteral("The VPN connection dropped: sing-box is no longer running."));
  }
}

void VpnService::forgetAccount() {
  // Makes answers still on their way stale: a prefetch begun at account 4 finds 5 when it returns
  // and drops its result, so the old account's servers don't reappear after the clearing below.
  ++_account;
  _lastError.reset();
  _endpoints.clear();
  if (!_pings.isEmpty()) {
    _pings.clear();
    Q_EMIT pingsCleared();
  }
  if (!_selectorOptions.isEmpty()) {
    _selectorOptions.clear();
    Q_EMIT selectorOptionsChanged();
  }
  _publish();
}

// Fills the selector options and endpoints without connecting. The configuration isn't kept in
// _currentConfig, and a failure is only logged, leaving the state and _lastError as they were.
QCoro::Task<> VpnService::prefetchServers() {
  QPointer<VpnService> self(this);
  const quint64 account = _account;
  try {
    const nlohmann::ordered_json config =
        co_await _api.fetchVpnConfig(_settings.adsBlockEnabled(), _settings.selectedServerTag());
    if (!self || account != _account) co_return;
    _readSelector(config);
    _cacheEndpoints(config);
    _publish();
  } catch (...) {
    qCWarning(lcVpn).noquote() << "[prefetchServers] the configuration request failed:"
                               << whatOf(std::current_exception());
  }
}

namespace {
// Lets both branches of the measuring lambda return the same task type when the service is gone.
QCoro::Task<std::optional<int>> noMeasurement() {
  co_return std::nullopt;
}
}  // namespace

QCoro::Task<std::optional<int>> VpnService::pingServerTag(QString tag) {
  const auto endpoint = _endpoints.constFind(tag);
  // Nothing is recorded for an unknown tag, so measuredPing() goes on saying "not measured" rather
  // than "no answer".
  if (endpoint == _endpoints.constEnd()) co_return std::nullopt;
  // Copied because _endpoints may be changed during the measurement, which would leave the
  // iterator dangling.
  const server_config::Endpoint target = *endpoint;
  QPointer<VpnService> self(this);
  // Through the engine: a probe that entered the tunnel would be answered by it, not by the endpoint.
  // The attempts run on after a service that went away (and its engine with it) measure nothing.
  // A named local: GCC 12 destroys a temporary of a co_await expression twice.
  const ConnectMeasure measure = [self](QString host, int port, std::chrono::milliseconds limit) {
    return self ? self->_engine.measureConnect(std::move(host), port, limit) : noMeasurement();
  };
  const quint64 account = _account;
  const std::optional<int> latency = co_await probeLatency(target.host, target.port, measure);
  qCDebug(lcVpn).noquote() << QStringLiteral("[latency] %1: %2")
                                  .arg(tag,
                                       latency ? QStringLiteral("%1 ms").arg(*latency) : QStringLiteral("no answer"));
  if (self && account == _account) {
    // A missing answer is stored too, as an empty value. After a change of account nothing is
    // stored, though the caller still gets the result.
    _pings.insert(tag, latency);
    Q_EMIT pingMeasured(tag);
  }
  co_return latency;
}

// Computed from the tag without any network access: a part fixed by the hash plus a random 0 to 8.
// A hash of -125 gives 125 % 60 = 5, then 5 + 18 = 23, so calls return 23 to 31; over all tags the
// range is 18 to 85. The hash is widened to 64 bits first because negating the smallest 32-bit
// value would overflow.
int VpnService::pingFor(const VpnServer& server) {
  const qint64 hash = stableHash(server.tag);
  return int((hash < 0 ? -hash : hash) % 60) + 18 + int(_random.bounded(9));
}

// This and the next two start the coroutine and return at once, for callers that can't await. The
// string names the origin of the call.
void VpnService::toggleConnection() {
  startWithoutWaiting(toggle(), QStringLiteral("[toggle]"));
}
void VpnService::changeServerTo(const QString& tag) {
  startWithoutWaiting(changeServer(tag), QStringLiteral("[changeServer]"));
}
void VpnService::changeServerToAuto() {
  startWithoutWaiting(changeServer(std::nullopt), QStringLiteral("[changeServer]"));
}
void VpnService::selectServerByTag(const QString& tag) {
  for (const VpnServer& server : vpnServerCatalogue())
    if (server.tag == tag) selectServer(server);
}
QCoro::Task<> VpnService::measureTags(QStringList selectorTags) {
  constexpr int kAtATime = 4;
  QPointer<VpnService> self(this);
  selectorTags.removeDuplicates();
  // Ten tags run as 4, 4 and 2. The next batch begins only when the whole previous one has
  // finished, which bounds the connections open at once. Results aren't collected here;
  // pingServerTag() stores and signals them.
  for (qsizetype first = 0; first < selectorTags.size(); first += kAtATime) {
    // Each task runs from its creation on: the batch measures side by side.
    std::vector<QCoro::Task<std::optional<int>>> batch;
    for (qsizetype i = first; i < std::min<qsizetype>(first + kAtATime, selectorTags.size()); ++i)
      batch.push_back(pingServerTag(selectorTags.at(i)));
    for (auto& task : batch) co_await std::move(task);
    if (!self) co_return;
  }
}

void VpnService::measureServers(const QStringList& selectorTags) {
  startWithoutWaiting(measureTags(selectorTags), QStringLiteral("[measureServers]"));
}

void VpnService::measureServersOnce(const QStringList& selectorTags) {
  // Opened before any configuration was read there is nothing to measure yet: the next opening is
  // still the first that can.
  if (_measuredOnce || selectorTags.isEmpty()) return;
  // Set before the measurement starts, so a second call while it still runs doesn't begin another.
  _measuredOnce = true;
  measureServers(selectorTags);
}

int VpnService::pingForTag(const QString& catalogueTag) {
  for (const VpnServer& server : vpnServerCatalogue())
    if (server.tag == catalogueTag) return pingFor(server);
  // No entry of the catalogue has this tag.
  return -1;
}

// Keeps the first figure for each tag. pingFor() has a random part, so asking it again on every
// redraw would make the number flicker, say from 25 to 29.
int VpnService::shownPingForTag(const QString& catalogueTag) {
  const auto found = _shownPings.constFind(catalogueTag);
  if (found != _shownPings.constEnd()) return *found;
  const int ping = pingForTag(catalogueTag);
  _shownPings.insert(catalogueTag, ping);
  return ping;
}

// -2 means never measured, -1 measured without an answer, and anything else is the latency in
// milliseconds.
int VpnService::measuredPing(const QString& tag) const {
  const auto found = _pings.constFind(tag);
  if (found == _pings.constEnd()) return -2;
  return found->value_or(-1);
}

// An empty string stands for no selector tag: for Auto, for a group the current options don't
// offer and for an unknown catalogue tag.
QString VpnService::selectorTagForServer(const QString& catalogueTag) const {
  const auto index = optionIndex();
  for (const VpnServer& server : vpnServerCatalogue())
    if (server.tag == catalogueTag) return server_config::selectorTagFor(server, index).value_or(QString());
  return {};
}

}  // namespace orvex

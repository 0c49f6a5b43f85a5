#pragma once

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QRandomGenerator>
#include <QStringList>
#include <QTimer>
#include <QVariantList>
#include <QVariantMap>
#include <nlohmann/json.hpp>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "vpn/engine/vpn_engine.h"
#include "vpn/reconnect.h"
#include "vpn/vpn_server.h"
#include "vpn/vpn_service_interface.h"

namespace orvex {

class ApiClient;
class SettingsService;

// An immutable snapshot of the connection.
struct VpnStatus {
  VpnConnectionState state = VpnConnectionState::disconnected;
  std::optional<VpnServer> server;
  std::chrono::milliseconds elapsed{0};
  std::optional<int> latencyMs;

  VpnStatus copyWith(std::optional<VpnConnectionState> newState,
                     std::optional<std::chrono::milliseconds> newElapsed = std::nullopt) const {
    VpnStatus copy = *this;
    if (newState) copy.state = *newState;
    if (newElapsed) copy.elapsed = *newElapsed;
    return copy;
  }
  bool operator==(const VpnStatus&) const = default;
};

// The idle status: every return to disconnected uses it.
inline const VpnStatus kIdleVpnStatus{};

QString vpnConnectionStateName(VpnConnectionState state);

// The connection controller: fetches the account's configuration for the chosen server group,
// hands it to the engine, runs the session time, switches groups by restarting the tunnel and
// keeps its state in step with the engine. It never raises to the screens on a failed connect:
// the message lands in lastError.
class VpnService : public QObject, public VpnServiceInterface {
  Q_OBJECT
  Q_PROPERTY(int state READ stateIndex NOTIFY stateChanged)
  Q_PROPERTY(QString stateName READ stateName NOTIFY stateChanged)
  Q_PROPERTY(bool isConnected READ isConnected NOTIFY stateChanged)
  Q_PROPERTY(bool isBusy READ isBusy NOTIFY stateChanged)
  Q_PROPERTY(int elapsedSeconds READ elapsedSeconds NOTIFY elapsedSecondsChanged)
  Q_PROPERTY(int latencyMs READ latencyMsOrMinusOne NOTIFY latencyMsChanged)
  Q_PROPERTY(QVariantMap sessionServer READ sessionServerMap NOTIFY sessionServerChanged)
  Q_PROPERTY(QVariantMap selectedServer READ selectedServerMap NOTIFY selectedServerChanged)
  Q_PROPERTY(QString lastError READ lastErrorText NOTIFY lastErrorChanged)
  Q_PROPERTY(bool hasLastError READ hasLastError NOTIFY lastErrorChanged)
  Q_PROPERTY(QString switchingTo READ switchingToText NOTIFY switchingToChanged)
  Q_PROPERTY(bool isSwitching READ isSwitching NOTIFY switchingToChanged)
  // The tunnel dropped and the client is bringing it back: an attempt is waited for or under way.
  Q_PROPERTY(bool isReconnecting READ reconnecting NOTIFY reconnectingChanged)
  Q_PROPERTY(QStringList selectorOptions READ selectorOptions NOTIFY selectorOptionsChanged)
  Q_PROPERTY(QStringList engineLog READ engineLog NOTIFY engineLogChanged)

 public:
  static constexpr std::chrono::seconds kTickPeriod{1};
  static constexpr std::chrono::seconds kRestartPollLimit{3};
  static constexpr std::chrono::milliseconds kRestartPollInterval{150};

  VpnService(ApiClient& api, SettingsService& settings, VpnEngine& engine, QObject* parent = nullptr);
  // With the platform's sing-box engine.
  VpnService(ApiClient& api, SettingsService& settings, QObject* parent = nullptr);
  ~VpnService() override;

  const VpnStatus& status() const { return _status; }
  const VpnServer& selectedServer() const { return _selectedServer; }
  const std::optional<QString>& selectedServerTag() const;
  const std::optional<QString>& lastError() const { return _lastError; }
  const std::optional<QString>& switchingTo() const { return _switchingTo; }
  const QStringList& selectorOptions() const { return _selectorOptions; }
  const QHash<QString, server_config::Endpoint>& endpoints() const { return _endpoints; }
  const QHash<QString, std::optional<int>>& pings() const { return _pings; }
  const std::optional<nlohmann::ordered_json>& currentConfig() const { return _currentConfig; }
  bool reconnecting() const { return _reconnector.active(); }
  int reconnectAttempt() const { return _reconnector.attempt(); }
  // A network came up or the machine woke: a retry that waits is made at once.
  void retrySoon();
  // Tests wait milliseconds where the client waits seconds.
  void setReconnectSchedule(ReconnectSchedule schedule) { _reconnector.setSchedule(std::move(schedule)); }
  // The engine's last output lines, oldest first.
  QStringList engineLog() const { return _engine.logLines(); }
  QHash<QString, QString> optionIndex() const { return server_config::optionIndex(_selectorOptions); }

  // VpnServiceInterface
  VpnConnectionState connectionState() const override { return _status.state; }
  QCoro::Task<> syncWithNative() override;
  QCoro::Task<> connect() override;
  QCoro::Task<> prefetchServers() override;
  // A prefetch or a measurement still on its way when this runs is dropped when it lands.
  void forgetAccount() override;

  QCoro::Task<> disconnect();
  QCoro::Task<> toggle();
  QCoro::Task<> restart();
  QCoro::Task<> changeServer(std::optional<QString> tag);
  QCoro::Task<> reapplyConnectionOptions();
  void selectServer(const VpnServer& server);
  QCoro::Task<> selectServerTag(std::optional<QString> tag);
  // Awaited by a connect after the session is announced and before the configuration is
  // requested: what the session's start sets up on the system (the kill switch's block with
  // fresh exceptions) must be in place before the request leaves.
  void setConfigFetchGate(std::function<QCoro::Task<>()> gate) { _configFetchGate = std::move(gate); }

  // Latency of a selector option's endpoint: three TCP connects, the smallest time, or none.
  QCoro::Task<std::optional<int>> pingServerTag(QString tag);
  // A display latency from 18 to 86 ms, for when nothing was measured.
  int pingFor(const VpnServer& server);

  // QML entry points: they start the operation and log whatever escapes it.
  Q_INVOKABLE void toggleConnection();
  Q_INVOKABLE void changeServerTo(const QString& tag);
  Q_INVOKABLE void changeServerToAuto();
  Q_INVOKABLE void selectServerByTag(const QString& tag);
  // The measured latency of an option: -2 not measured, -1 failed, else milliseconds.
  Q_INVOKABLE int measuredPing(const QString& tag) const;
  QString selectorTagForServer(const QString& catalogueTag) const;
  // Measures these options, at most four at a time (the server sheet's visible groups).
  Q_INVOKABLE void measureServers(const QStringList& selectorTags);
  // The same, but only the first time in this run (the server sheet's first opening).
  Q_INVOKABLE void measureServersOnce(const QStringList& selectorTags);
  QCoro::Task<> measureTags(QStringList selectorTags);
  // pingFor of the catalogue group with that tag; -1 for a tag outside the catalogue.
  Q_INVOKABLE int pingForTag(const QString& catalogueTag);
  // The made-up latency a list shows for a group until something is measured: pingForTag, drawn
  // once per tag for the service's life so that a row does not flicker each time it is rebuilt.
  int shownPingForTag(const QString& catalogueTag);

 Q_SIGNALS:
  // Anything but the session time changed (for watchers that redraw as a whole, as the tray).
  void changed();
  // One per property group, each only when its value did change.
  void stateChanged();
  void elapsedSecondsChanged();
  void latencyMsChanged();
  void sessionServerChanged();
  void selectedServerChanged();
  void lastErrorChanged();
  void switchingToChanged();
  // The measured latencies were dropped (pingMeasured tells each new one).
  void pingsCleared();
  // Only when the backend's options really change. The views' catalogue re-reads itself on it.
  void selectorOptionsChanged();
  // Every emitted status, in order (the status stream).
  void statusEmitted(const orvex::VpnStatus& status);
  void pingMeasured(const QString& tag);
  // The tunnel went down without the user asking (the engine ended on its own while connected).
  void tunnelDropped();
  // A connect began a session (the user's or the launch's, not a restart's own).
  void sessionRequested();
  // A disconnect ended the session (not the one inside a restart).
  void sessionEnded();
  void engineLogChanged();
  // The retries after a drop began or ended.
  void reconnectingChanged();
  // The retries gave up by themselves: the tunnel kept dropping right after it came up
  // (`repeating`), or the backend refused the account.
  void reconnectGaveUp(bool repeating);

 private:
  // The only writer of the status: every transition of the state machine in docs/vpn-states.md
  // passes here, and a move outside it is logged.
  void _setStatus(const VpnStatus& status, bool sessionTimeOnly = false);
  // Tells what changed since the last time: one signal per group that differs, then `changed`
  // unless the session time is all that moved (the ticker's own call).
  void _publish(bool sessionTimeOnly = false);
  void _startSessionTicker();
  void _stopSessionTicker();
  // Every return to disconnected: the ticker stops, the configuration is forgotten, idle is emitted.
  void _becomeIdle();
  void _engineExited(int exitCode);
  // The tunnel ended without the user asking: the message lands in lastError and the drop is told.
  void _tunnelLost(const QString& message);
  void _tick();
  // One attempt of the retries after a drop, when the reconnector says it is due.
  QCoro::Task<> _retryConnect();
  void _onSettingsChanged();
  QCoro::Task<bool> _nativeTunnelUp();
  static QString _connectErrorMessage(const class ApiException& error);
  static QString _engineFailureMessage(std::exception_ptr failure);
  void _readSelector(const nlohmann::ordered_json& config);
  void _cacheEndpoints(const nlohmann::ordered_json& config);
  QCoro::Task<> _engineStart(QString configJson);
  QCoro::Task<> _engineStop();
  QCoro::Task<QString> _engineStatus();

  int stateIndex() const { return int(_status.state); }
  QString stateName() const { return vpnConnectionStateName(_status.state); }
  bool isConnected() const { return _status.state == VpnConnectionState::connected; }
  bool isBusy() const {
    return _status.state == VpnConnectionState::connecting || _status.state == VpnConnectionState::disconnecting;
  }
  int elapsedSeconds() const { return int(std::chrono::duration_cast<std::chrono::seconds>(_status.elapsed).count()); }
  int latencyMsOrMinusOne() const { return _status.latencyMs.value_or(-1); }
  QVariantMap sessionServerMap() const { return _status.server ? _status.server->toVariantMap() : QVariantMap(); }
  QVariantMap selectedServerMap() const { return _selectedServer.toVariantMap(); }
  QString lastErrorText() const { return _lastError.value_or(QString()); }
  bool hasLastError() const { return _lastError.has_value(); }
  QString switchingToText() const { return _switchingTo.value_or(QString()); }
  bool isSwitching() const { return _switchingTo.has_value(); }

  ApiClient& _api;
  SettingsService& _settings;
  VpnEngine& _engine;
  QRandomGenerator _random;
  QHash<QString, int> _shownPings;
  bool _measuredOnce = false;
  VpnStatus _status;
  VpnServer _selectedServer;
  std::unique_ptr<QTimer> _sessionTicker;
  std::optional<std::chrono::steady_clock::time_point> _connectedAt;
  std::optional<nlohmann::ordered_json> _currentConfig;
  QStringList _selectorOptions;
  QHash<QString, server_config::Endpoint> _endpoints;
  QHash<QString, std::optional<int>> _pings;
  std::optional<QString> _lastError;
  std::optional<QString> _switchingTo;
  // Tells a connect whose engine start ends late that a newer connect has begun since.
  quint64 _connectAttempt = 0;
  // The attempt that began the latest engine start.
  quint64 _engineAttempt = 0;
  // Counts disconnects, so that a connect learns that one came in while it waited, whatever a
  // synchronisation has made of the state since.
  quint64 _disconnects = 0;
  // Above zero while a restart runs: its disconnect and connect belong to the session under way.
  int _restartDepth = 0;
  // Counts forgotten accounts: servers fetched or measured under an earlier one are dropped.
  quint64 _account = 0;
  std::function<QCoro::Task<>()> _configFetchGate;
  Reconnector _reconnector;
  // Set while a connect of the retries starts, so that it does not take itself for a new session.
  bool _retrying = false;
  // The HTTP status of the last configuration request that failed, if it had one.
  std::optional<int> _lastFetchStatus;
  // What QML was last told, for _publish to tell only what differs.
  struct Published {
    VpnConnectionState state = VpnConnectionState::disconnected;
    int elapsedSeconds = 0;
    std::optional<int> latencyMs;
    std::optional<VpnServer> sessionServer;
    VpnServer selectedServer;
    std::optional<QString> lastError;
    std::optional<QString> switchingTo;
  };
  Published _published;
};

}  // namespace orvex

Q_DECLARE_METATYPE(orvex::VpnStatus)

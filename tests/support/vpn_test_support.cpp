#include "support/vpn_test_support.h"

#include <QCoro/QCoroTimer>

#include "vpn/engine/singbox_config.h"

namespace orvex::test {

QCoro::Task<CommandResult> RecordingCommandRunner::run(EngineCommand command) {
  commands.append(command);
  if (delay > std::chrono::milliseconds(0)) co_await QCoro::sleepFor(delay);
  // Looked up after the delay, so an answer set meanwhile counts; a command without one succeeds
  // with exit code 0.
  const auto answer = answers.constFind(command.toString());
  if (answer != answers.constEnd()) co_return *answer;
  CommandResult result;
  result.started = true;
  result.exitCode = 0;
  co_return result;
}

QStringList RecordingCommandRunner::recorded() const {
  QStringList lines;
  for (const EngineCommand& command : commands) lines.append(command.toString());
  return lines;
}

namespace {
QCoro::Task<std::optional<QString>> noToken() {
  co_return std::nullopt;
}
}  // namespace

FakeVpnApi::FakeVpnApi() : ApiClient(&noToken, QStringLiteral("http://127.0.0.1:9/api/v1/app")) {
  config = sampleVpnConfig();
}

QCoro::Task<nlohmann::ordered_json> FakeVpnApi::fetchVpnConfig(bool adsBlock, std::optional<QString> serverTag) {
  calls.append({adsBlock, serverTag});
  if (gate) {
    QPointer<OneShot> waitOn = gate;
    co_await waitForShot(waitOn.data());
  }
  // Failure and configuration are read after the gate, so a test can still change either while the
  // fetch waits.
  if (failure) std::rethrow_exception(failure);
  nlohmann::ordered_json answer = config;
  co_return answer;
}

QCoro::Task<> FakeVpnEngine::start(QString configJson) {
  startedWith.append(configJson);
  // Each start and stop raises the counter: a start holding 1 finds 2 after a stop and ends with
  // EngineStartCancelled, unless startSurvivesStop is set.
  const quint64 generation = ++_generation;
  engineStatus = engine_status::disconnected;
  if (prepareGate) {
    QPointer<OneShot> waitOn = prepareGate;
    _preparing = waitOn;
    co_await waitForShot(waitOn.data());
  }
  if (generation != _generation && !startSurvivesStop) throw EngineStartCancelled();
  engineStatus = engine_status::connecting;
  if (startGate) {
    QPointer<OneShot> waitOn = startGate;
    co_await waitForShot(waitOn.data());
  }
  const bool overtaken = generation != _generation && !startSurvivesStop;
  if (startFailure) {
    // An overtaken start still raises its failure but leaves the status alone, which by then
    // belongs to the later call.
    if (!overtaken) engineStatus = engine_status::disconnected;
    std::rethrow_exception(startFailure);
  }
  if (overtaken) throw EngineStartCancelled();
  // The status may have moved on during the gate, for example through exitOnItsOwn, which leaves
  // the generation unchanged; such a start returns without reporting connected.
  if (engineStatus == engine_status::connecting) engineStatus = engine_status::connected;
}

QCoro::Task<> FakeVpnEngine::stop() {
  ++stopCalls;
  ++_generation;
  if (engineStatus != engine_status::disconnected) engineStatus = engine_status::disconnecting;
  // Stop does not finish before the gate of a start in preparation opens.
  if (_preparing && !startSurvivesStop) {
    QPointer<OneShot> waitOn = _preparing;
    co_await waitForShot(waitOn.data());
  }
  if (stopGate) {
    QPointer<OneShot> waitOn = stopGate;
    co_await waitForShot(waitOn.data());
  }
  engineStatus = engine_status::disconnected;
}

QCoro::Task<QString> FakeVpnEngine::status() {
  ++statusCalls;
  if (statusFails) throw std::runtime_error("engine unreachable");
  co_return stuckStatus.value_or(engineStatus);
}

void FakeVpnEngine::watchExit(QObject* receiver, std::function<void(int exitCode)> onExit) {
  _exitWatchers.emplace_back(receiver, std::move(onExit));
}

void FakeVpnEngine::exitOnItsOwn(int exitCode) {
  // Set before the callbacks run, so a watcher sees the engine already down.
  engineStatus = engine_status::disconnected;
  for (const auto& [receiver, onExit] : _exitWatchers)
    if (receiver) onExit(exitCode);
}

TestSettings::TestSettings(bool autoReconnect) {
  store = std::make_unique<PreferencesStore>(dir.filePath(QStringLiteral("prefs.ini")));
  settings = std::make_unique<SettingsService>(*store, [] { return QStringLiteral("en"); });
  if (!autoReconnect) runTask(settings->setAutoReconnect(false));
}

nlohmann::ordered_json sampleVpnConfig(const QString& host, int port) {
  using nlohmann::ordered_json;
  // Host goes into the JSON text unescaped, so a quote or backslash would break parsing. The port
  // reaches only the vless outbound; trojan keeps 8443.0, a floating-point number.
  const std::string server = host.toStdString();
  return ordered_json::parse(R"({
    "log": {"level": "info"},
    "dns": {"servers": [{"tag": "remote", "address": "tls://1.1.1.1"}]},
    "inbounds": [{"type": "mixed", "tag": "mixed-in", "listen": "127.0.0.1", "listen_port": 2080}],
    "outbounds": [
      {"type": "selector", "tag": "Select", "outbounds": ["Auto", "Быстрый", "Стелс § 1", "Стелс § 2"], "default": "Auto"},
      {"type": "urltest", "tag": "Auto", "outbounds": ["Быстрый", "Стелс § 1"], "server": "127.0.0.1", "server_port": 1},
      {"type": "vless", "tag": "Быстрый", "server": ")" +
                             server + R"(", "server_port": )" + std::to_string(port) + R"(, "uuid": "secret-uuid"},
      {"type": "trojan", "tag": "Стелс § 1", "server": ")" +
                             server + R"(", "server_port": 8443.0, "password": "secret-password"},
      {"type": "direct", "tag": "direct"}
    ],
    "route": {"rules": [{"protocol": "dns", "action": "hijack-dns"}], "final": "Select"}
  })");
}

}  // namespace orvex::test

#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTemporaryDir>
#include <nlohmann/json.hpp>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "api/api_client.h"
#include "platform/preferences_store.h"
#include "settings/settings_service.h"
#include "support/await.h"
#include "vpn/engine/command_runner.h"
#include "vpn/engine/vpn_engine.h"
#include "vpn/engine/windows_singbox_system.h"
#ifndef _WIN32
#include "vpn/engine/vpn_engine_linux.h"
#endif
#include "core/one_shot.h"

namespace orvex::test {

#ifndef _WIN32
// The processes of this machine as Windows' leftover cleanup sees them: a program's path as the
// system reports it (/proc/<pid>/exe), and ending one on the spot as TerminateProcess does.
class ProcProcessTable : public ProcessTable {
 public:
  QString imagePath(qint64 pid) const override;
  bool endIf(qint64 pid, const std::function<bool(const QString&)>& shouldEnd) override;
  // Linux cannot tie a running process to another; the processes asked for, and the answer given.
  bool endWithThisProcess(qint64 pid) override {
    tied.append(pid);
    return canTie;
  }
  QList<qint64> tied;
  bool canTie = true;
};
#endif

// Records every command and answers from a script; runs nothing on the machine.
class RecordingCommandRunner : public CommandRunner {
 public:
  QCoro::Task<CommandResult> run(EngineCommand command) override;
  QStringList recorded() const;
  QList<EngineCommand> commands;
  // Answers by the command's text ("ip -j -4 rule show"); anything else succeeds with no output.
  QHash<QString, CommandResult> answers;
  // How long every command takes.
  std::chrono::milliseconds delay{0};
};

// A backend whose only endpoint is the VPN configuration, answering what the test set.
class FakeVpnApi : public ApiClient {
 public:
  FakeVpnApi();
  struct Call {
    bool adsBlock = false;
    std::optional<QString> serverTag;
  };
  QCoro::Task<nlohmann::ordered_json> fetchVpnConfig(bool adsBlock, std::optional<QString> serverTag) override;

  QList<Call> calls;
  nlohmann::ordered_json config;
  std::exception_ptr failure;
  // When set, every request waits until it fires.
  QPointer<OneShot> gate;
};

// An engine whose start, stop and status the test steers, and which behaves as the sing-box driver
// does: a start first stops what runs and answers "disconnected" while it prepares, then
// "connecting" once the process is launched, "connected" when the process reported that it
// started. A stop or a newer start that comes in while it prepares makes it give up without
// launching (EngineStartCancelled), and a stop waits for the preparation step under way, as the
// driver's turns do. A stop after the launch ends the process: the start then ends as cancelled
// too, as the driver's does.
class FakeVpnEngine : public VpnEngine {
 public:
  QCoro::Task<> start(QString configJson) override;
  QCoro::Task<> stop() override;
  QCoro::Task<QString> status() override;
  void watchExit(QObject* receiver, std::function<void(int exitCode)> onExit) override;
  // sing-box ending on its own: the status turns "disconnected" and the watchers hear the code.
  void exitOnItsOwn(int exitCode);

  QString engineStatus = engine_status::disconnected;
  QStringList startedWith;
  // Stops asked for by the caller; the stop a start makes first is not counted.
  int stopCalls = 0;
  int statusCalls = 0;
  // Raised once the process is launched (sing-box failing during its start).
  std::exception_ptr startFailure;
  bool statusFails = false;
  // When set, the answer to every status query (e.g. an engine stuck at "disconnecting").
  std::optional<QString> stuckStatus;
  // When set, start waits for it while preparing (cleanup commands, version probe).
  QPointer<OneShot> prepareGate;
  // When set, start waits for it after the launch, until sing-box reports.
  QPointer<OneShot> startGate;
  // When set, stop waits for it in "disconnecting".
  QPointer<OneShot> stopGate;
  // An engine that comes up even though a stop came in during its start (an engine that does not
  // order its calls; the driver did not before its starts and stops took turns).
  bool startSurvivesStop = false;

 private:
  std::vector<std::pair<QPointer<QObject>, std::function<void(int)>>> _exitWatchers;
  quint64 _generation = 0;
  QPointer<OneShot> _preparing;
};

// A settings service over a preferences file of its own. Reconnecting after a drop is off unless
// asked for: most tests look at what a drop itself leaves, and the retries have tests of their own.
struct TestSettings {
  explicit TestSettings(bool autoReconnect = false);
  QTemporaryDir dir;
  std::unique_ptr<PreferencesStore> store;
  std::unique_ptr<SettingsService> settings;
};

// A small backend configuration with a "Select" selector and two proxy outbounds.
nlohmann::ordered_json sampleVpnConfig(const QString& host = QStringLiteral("127.0.0.1"), int port = 443);

#ifndef _WIN32
// Options for the Linux engine inside `root`: the stand-in at `standIn` plays sing-box next to
// the client (no PATH search), with state and network folders of the test's own.
LinuxSingBoxOptions standInEngineOptions(const QTemporaryDir& root, const QString& standIn,
                                         const QString& stateFolder = QStringLiteral("run"));
// The Linux engine on such options, its route commands recorded and never run; null when no
// stand-in is linked in as its sing-box.
std::unique_ptr<VpnEngineLinux> standInEngine(LinuxSingBoxOptions options);
#endif

}  // namespace orvex::test

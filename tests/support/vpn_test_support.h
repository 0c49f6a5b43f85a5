#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTemporaryDir>
#include <nlohmann/json.hpp>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "api/api_client.h"
#include "platform/preferences_store.h"
#include "settings/settings_service.h"
#include "support/await.h"
#include "vpn/engine/command_runner.h"
#include "vpn/engine/vpn_engine.h"
#include "core/one_shot.h"

namespace orvex::test {

// Blocks on a task while the event loop runs (orvex::testing::await).
template <typename T>
T awaitTask(QCoro::Task<T> task) {
  return orvex::testing::await(std::move(task));
}

// Records every command and answers from a script; runs nothing on the machine.
class RecordingCommandRunner : public CommandRunner {
 public:
  QCoro::Task<CommandResult> run(EngineCommand command) override;
  QStringList recorded() const;
  QList<EngineCommand> commands;
  // Answers by the command's text ("ip -j -4 rule show"); anything else succeeds with no output.
  QHash<QString, CommandResult> answers;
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

// An engine whose start, stop and status the test steers.
class FakeVpnEngine : public VpnEngine {
 public:
  QCoro::Task<> start(QString configJson) override;
  QCoro::Task<> stop() override;
  QCoro::Task<QString> status() override;

  QString engineStatus = engine_status::disconnected;
  QStringList startedWith;
  int stopCalls = 0;
  int statusCalls = 0;
  std::exception_ptr startFailure;
  bool statusFails = false;
  // When set, the answer to every status query (e.g. an engine stuck at "disconnecting").
  std::optional<QString> stuckStatus;
  // When set, start waits for it after the preparation.
  QPointer<OneShot> startGate;
};

// A settings service over a preferences file of its own.
struct TestSettings {
  TestSettings();
  QTemporaryDir dir;
  std::unique_ptr<PreferencesStore> store;
  std::unique_ptr<SettingsService> settings;
};

// A small backend configuration with a "Select" selector and two proxy outbounds.
nlohmann::ordered_json sampleVpnConfig(const QString& host = QStringLiteral("127.0.0.1"), int port = 443);

}  // namespace orvex::test

#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QQmlEngine;

namespace orvex {

class ApiClient;
class AppRouter;
class KillSwitch;
class KillSwitchBackend;
class PreferencesStore;
class RealAuthService;
class SecureStore;
class SettingsService;
class StartAtLoginSetting;
class SubscriptionService;
class SystemResumeWatch;
class TokenStore;
class VpnEngine;
class VpnService;

// Opens a URL text with the system's handler and completes when the handler has answered.
using UrlOpener = std::function<QCoro::Task<bool>(QString)>;

// What the services are built over. The entry point gives the platform's parts; a test gives
// stand-ins for the ones it must not touch on the machine.
struct AppSeams {
  // Null: the platform's stores, owned by the root. Given ones outlive it.
  PreferencesStore* preferences = nullptr;
  SecureStore* secure = nullptr;
  UrlOpener openUrl;
  // Replaces the configured backend (tests that run a stand-in on loopback).
  std::optional<QString> apiBaseUrl;
  // Null: the platform's engine.
  VpnEngine* engine = nullptr;
  // Makes or removes the "Start at login" entry; null: the system's entry for this program.
  std::function<QCoro::Task<std::optional<QString>>(bool)> startAtLogin;
  // The kill switch's block; null: no kill switch (a test that never blocks).
  std::function<std::unique_ptr<KillSwitchBackend>()> killSwitchBackend;
};

// The composition root: every long-lived service, built once in the wiring order, owned here and
// torn down in reverse. What QML and the screens take from it they get through publishTo().
struct AppServices {
  // Declared in the order of building, so they are torn down users first.
  std::unique_ptr<PreferencesStore> ownPreferences;
  std::unique_ptr<SecureStore> ownSecure;
  std::unique_ptr<SettingsService> settings;
  std::unique_ptr<TokenStore> tokenStore;
  std::unique_ptr<ApiClient> api;
  std::unique_ptr<RealAuthService> auth;
  std::unique_ptr<SubscriptionService> subscription;
  std::unique_ptr<VpnService> vpn;
  std::unique_ptr<SystemResumeWatch> resume;
  std::unique_ptr<KillSwitch> killSwitch;
  std::unique_ptr<StartAtLoginSetting> startAtLogin;
  std::unique_ptr<AppRouter> router;

  AppServices();
  AppServices(AppServices&&) noexcept;
  AppServices& operator=(AppServices&&) noexcept;
  ~AppServices();

  static AppServices create(AppSeams seams);

  // The services and the screens' collaborators, for QML loaded by `engine` from here on.
  void publishTo(QQmlEngine& engine) const;

 private:
  // Set while the helper engine's texts read these settings.
  bool _ownsEngineTexts = false;
};

}  // namespace orvex

#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace orvex {

class ApiClient;
class PreferencesStore;
class RealAuthService;
class SettingsService;
class SubscriptionService;
class TokenStore;

// Opens a URL text with the system's handler and completes when the handler has answered.
using UrlOpener = std::function<QCoro::Task<bool>(QString)>;

// The long-lived services, built once at start in a fixed order and owned by the root.
struct AppServices {
  // Declared in the order of building, so they are torn down users first.
  std::unique_ptr<SettingsService> settings;
  std::unique_ptr<TokenStore> tokenStore;
  std::unique_ptr<ApiClient> api;
  std::unique_ptr<RealAuthService> auth;
  std::unique_ptr<SubscriptionService> subscription;

  AppServices();
  AppServices(AppServices&&) noexcept;
  AppServices& operator=(AppServices&&) noexcept;
  ~AppServices();

  // `apiBaseUrl` replaces the configured backend (tests that run a stand-in on loopback).
  static AppServices create(UrlOpener openUrl, PreferencesStore& preferences,
                            std::optional<QString> apiBaseUrl = std::nullopt);
};

}  // namespace orvex

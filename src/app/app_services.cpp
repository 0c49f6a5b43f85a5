/*
 * Builds the client's services and returns them as one movable owner. The API client, sign-in and
 * subscription services each use ones made before them, which fixes the order of the steps in
 * create.
 */
#include "app/app_services.h"

#include "api/api_client.h"
#include "api/credential_stores.h"
#include "auth/real_auth_service.h"
#include "billing/subscription_service.h"
#include "platform/preferences_store.h"
#include "settings/settings_service.h"

namespace orvex {

// Defaulted here, where the service types are complete: unique_ptr can't delete types that the
// header only forward-declares.
AppServices::AppServices() = default;
AppServices::AppServices(AppServices&&) noexcept = default;
AppServices& AppServices::operator=(AppServices&&) noexcept = default;
AppServices::~AppServices() = default;

AppServices AppServices::create(UrlOpener openUrl, PreferencesStore& preferences,
                                std::optional<QString> apiBaseUrl) {
  AppServices services;
  services.settings = std::make_unique<SettingsService>(preferences);
  services.tokenStore = std::make_unique<TokenStore>();
  // The callback captures this heap address rather than `services`, so it stays valid when the
  // struct is moved.
  TokenStore* tokenStore = services.tokenStore.get();
  services.api = std::make_unique<ApiClient>([tokenStore] { return tokenStore->read(); }, std::move(apiBaseUrl));
  services.auth = std::make_unique<RealAuthService>(*services.api, std::move(openUrl), *services.tokenStore);
  services.subscription = std::make_unique<SubscriptionService>(*services.api, *services.auth);
  return services;
}

}  // namespace orvex

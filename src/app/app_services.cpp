#include "app/app_services.h"

#include "platform/preferences_store.h"
#include "settings/settings_service.h"

namespace orvex {

AppServices::AppServices() = default;
AppServices::AppServices(AppServices&&) noexcept = default;
AppServices& AppServices::operator=(AppServices&&) noexcept = default;
AppServices::~AppServices() = default;

AppServices AppServices::create(UrlOpener openUrl, PreferencesStore& preferences) {
  (void)openUrl;
  AppServices services;
  services.settings = std::make_unique<SettingsService>(preferences);
  return services;
}

}  // namespace orvex

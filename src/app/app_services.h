#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <memory>

namespace orvex {

class PreferencesStore;
class SettingsService;

// Opens a URL text with the system's handler and completes when the handler has answered.
using UrlOpener = std::function<QCoro::Task<bool>(QString)>;

// The long-lived services, built once at start in a fixed order and owned by the root.
struct AppServices {
  std::unique_ptr<SettingsService> settings;

  AppServices();
  AppServices(AppServices&&) noexcept;
  AppServices& operator=(AppServices&&) noexcept;
  ~AppServices();

  static AppServices create(UrlOpener openUrl, PreferencesStore& preferences);
};

}  // namespace orvex

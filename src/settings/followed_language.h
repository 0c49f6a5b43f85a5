#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <utility>

#include "l10n/app_language.h"
#include "settings/settings_service.h"

namespace orvex {

// Keeps `language` at the language of `settings` (English without them) from now on and runs
// `moved` each time it changes; `followed` holds the settings followed, for the next call.
inline void followLanguage(QObject* owner, QPointer<SettingsService>& followed, SettingsService* settings,
                           AppLanguage& language, std::function<void()> moved) {
  if (followed) QObject::disconnect(followed, nullptr, owner, nullptr);
  followed = settings;
  const auto read = [&followed, &language, moved = std::move(moved)] {
    const AppLanguage now = followed ? followed->appLanguage() : AppLanguage::en;
    if (now == language) return;
    language = now;
    moved();
  };
  if (followed) QObject::connect(followed, &SettingsService::changed, owner, read);
  read();
}

}  // namespace orvex

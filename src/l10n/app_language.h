#pragma once

#include <QString>

namespace orvex {

// The interface language; the order is part of the contract (en first).
enum class AppLanguage { en, ru };

// "en" / "ru"
inline QString appLanguageCode(AppLanguage language) {
  return language == AppLanguage::ru ? QStringLiteral("ru") : QStringLiteral("en");
}

// "EN" / "RU"
inline QString appLanguageShortLabel(AppLanguage language) {
  return appLanguageCode(language).toUpper();
}

// "English" / "Русский"
inline QString appLanguageDisplayName(AppLanguage language) {
  return language == AppLanguage::ru ? QStringLiteral("Русский") : QStringLiteral("English");
}

}  // namespace orvex

#pragma once

#include <QString>
#include <QVariantList>

#include "l10n/app_language.h"
#include "l10n/app_strings.h"

namespace orvex {

// The outcome of a top-up or an activation: a localisation key with its placeholder values.
struct SubNotice {
  QString key;
  QVariantList args;
  bool isError = false;

  QString resolve(AppLanguage language) const { return appStringsText(language, key, args); }

  friend bool operator==(const SubNotice&, const SubNotice&) = default;
};

}  // namespace orvex

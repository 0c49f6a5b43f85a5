#pragma once

#include <QString>
#include <QVariantList>

#include "l10n/app_language.h"

namespace orvex {

// The localised text of `key` in `language`, with the table's fallbacks, and "{0}", "{1}"…
// replaced by `args`.
QString appStringsText(AppLanguage language, const QString& key, const QVariantList& args = {});

}  // namespace orvex

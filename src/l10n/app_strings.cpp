#include "l10n/app_strings.h"

namespace orvex {

// The string table arrives with the localisation work; until then every key shows as itself.
QString appStringsText(AppLanguage, const QString& key, const QVariantList&) { return key; }

}  // namespace orvex

/*
 * Parses a semicolon-separated list into a set of upper-case codes and wraps it in a membership
 * test; " ab ;;Cd" yields AB and CD.
 */
#include "billing/promo_codes.h"

#include <QStringList>

#include "build_config.h"

namespace orvex {

QSet<QString> parsePromoCodes(std::string_view list) {
  QSet<QString> codes;
  const QString text = QString::fromUtf8(list.data(), qsizetype(list.size()));
  for (const QString& entry : text.split(u';', Qt::SkipEmptyParts)) {
    const QString code = entry.trimmed().toUpper();
    if (!code.isEmpty()) codes.insert(code);
  }
  return codes;
}

PromoCodeValidator promoCodeListValidator(std::string_view list) {
  // The lambda owns its set, so `list` may go away after this call.
  return [codes = parsePromoCodes(list)](const QString& code) { return codes.contains(code); };
}

PromoCodeValidator buildPromoCodeValidator() {
  return promoCodeListValidator(build::kPromoCodes);
}

}  // namespace orvex

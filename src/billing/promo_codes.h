#pragma once

#include <QSet>
#include <QString>

#include <functional>
#include <string_view>

namespace orvex {

// Answers whether a promo code (already trimmed and upper-cased) is valid.
using PromoCodeValidator = std::function<bool(const QString& code)>;

// The codes of a semicolon-separated list, each trimmed and upper-cased; empty entries dropped.
QSet<QString> parsePromoCodes(std::string_view list);

// Accepts exactly the codes of `list`.
PromoCodeValidator promoCodeListValidator(std::string_view list);

// Accepts the codes this build was configured with (none by default).
PromoCodeValidator buildPromoCodeValidator();

}  // namespace orvex

#include "screens/balance/balance_logic.h"

namespace orvex::balance {

const QList<int>& presetAmounts() {
  static const QList<int> amounts{150, 300, 500, 1000};
  return amounts;
}

double amountFromText(const QString& text) {
  const QString digits = text.trimmed();
  if (digits.isEmpty()) return 0;
  for (const QChar c : digits)
    if (c < u'0' || c > u'9') return 0;
  // Past 2^53 the double is no longer exact, but it is far outside any accepted amount either way.
  bool ok = false;
  const double value = digits.toDouble(&ok);
  return ok ? value : 0;
}

}  // namespace orvex::balance

namespace orvex {

QVariantList BalanceLogic::presetAmountsValue() const {
  QVariantList list;
  for (int amount : balance::presetAmounts()) list.append(amount);
  return list;
}

}  // namespace orvex

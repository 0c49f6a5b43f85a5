/*
 * Turns a device count into the list 1 to count, clamped so negatives give none.
 */
#include "screens/account/devices_logic.h"

#include <algorithm>

namespace orvex::devices {

QVariantList slotRows(int used) {
  QVariantList rows;
  const int count = std::clamp(used, 0, kMaxSlotRows);
  rows.reserve(count);
  for (int n = 1; n <= count; ++n) rows.append(n);
  return rows;
}

}  // namespace orvex::devices

/*
 * Logs a caught failure, its text decoded as UTF-8, under the caller's tag.
 */
#include "core/async.h"

#include "core/logging.h"

namespace orvex::detail {

void logEscaped(const QString& tag, const char* what) {
  qCWarning(lcApp).noquote() << tag << "failed:" << QString::fromUtf8(what);
}

}  // namespace orvex::detail

/*
 * Logs a failure's text as an app warning under a tag.
 */
#include "app/async.h"

#include "app/logging.h"

namespace orvex::detail {

void logEscaped(const QString& tag, const char* what) {
  qCWarning(lcApp).noquote() << tag << "failed:" << QString::fromUtf8(what);
}

}  // namespace orvex::detail

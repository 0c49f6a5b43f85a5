#include <QDir>

#include <unistd.h>

#include "platform/single_instance.h"

namespace orvex {

QString singleInstanceServerName() {
  // The runtime directory is the user's own and emptied at log-out; the temporary one is shared,
  // so there the user id keeps users apart.
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (!runtime.isEmpty() && QDir(runtime).exists())
    return QDir(runtime).filePath(QStringLiteral("orvexproxy.instance"));
  return QDir(QDir::tempPath()).filePath(QStringLiteral("orvexproxy-%1.instance").arg(::getuid()));
}

}  // namespace orvex

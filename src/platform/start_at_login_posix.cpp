/*
 * Turns starting at sign-in on or off by writing or deleting one autostart file; describe only
 * words the step that apply carries out, and both ask entryPath, so they name the same file.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include "platform/start_at_login.h"

namespace orvex::start_at_login {

namespace {
QString entryPath() {
  return autostartEntryPath(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
}
}  // namespace

QString describe(bool on, const QString& executable) {
  Q_UNUSED(executable);
  return on ? QStringLiteral("writing %1").arg(entryPath()) : QStringLiteral("removing %1").arg(entryPath());
}

QCoro::Task<std::optional<QString>> apply(bool on, QString executable) {
  const QString path = entryPath();
  if (!on) {
    // An entry that is already absent counts as removed, so switching off twice succeeds.
    if (QFile::exists(path) && !QFile::remove(path)) co_return QStringLiteral("could not remove %1").arg(path);
    co_return std::nullopt;
  }
  const std::optional<QByteArray> entry = autostartEntry(executable);
  if (!entry) co_return QStringLiteral("the program's path cannot be written into an autostart entry");
  if (!QDir().mkpath(QFileInfo(path).absolutePath()))
    co_return QStringLiteral("could not create %1").arg(QFileInfo(path).absolutePath());
  // The text goes to a temporary file that commit renames into place, so a failed write leaves an
  // earlier entry whole.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(*entry) != entry->size() || !file.commit())
    co_return QStringLiteral("could not write %1").arg(path);
  co_return std::nullopt;
}

}  // namespace orvex::start_at_login

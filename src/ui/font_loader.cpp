#include "ui/font_loader.h"

#include <QDir>
#include <QFontDatabase>
#include <QGuiApplication>

#include "core/logging.h"

namespace orvex {

QStringList loadAppFonts() {
  QStringList families;
  const QDir dir(QStringLiteral(":/assets/fonts"));
  const QStringList files =
      dir.entryList({QStringLiteral("*.ttf"), QStringLiteral("*.otf")}, QDir::Files, QDir::Name);
  for (const QString& file : files) {
    const int id = QFontDatabase::addApplicationFont(dir.filePath(file));
    if (id < 0) {
      qCWarning(lcUi).noquote() << "[loadAppFonts] could not load" << file;
      continue;
    }
    for (const QString& family : QFontDatabase::applicationFontFamilies(id))
      if (!families.contains(family)) families.append(family);
  }
  qCDebug(lcUi).noquote() << "[loadAppFonts] families:" << families.join(QStringLiteral(", "));
  // Text that names no family is the theme's running text; otherwise the system's font shows
  // through (Segoe UI on Windows, whatever fontconfig picks on Linux).
  const QString running = QStringLiteral("Inter");
  if (families.contains(running)) {
    QFont font = QGuiApplication::font();
    font.setFamilies({running});
    QGuiApplication::setFont(font);
  }
  return families;
}

}  // namespace orvex

#include "ui/font_loader.h"

#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QResource>

#include "core/logging.h"

namespace orvex {

namespace {

// Display families without Cyrillic (nor the rouble sign): their Latin stays, and only the
// characters they lack are drawn in a face of the same build that has them.
struct Fallback {
  const char* family;
  const char* cyrillic;
};
constexpr Fallback kFallbacks[] = {
    {"Rajdhani", "Exo 2"},
    {"Instrument Serif", "PT Serif"},
};

}  // namespace

QStringList loadAppFonts() {
  // Once per process: a second registration would hold every face twice.
  static QStringList families;
  if (!families.isEmpty()) return families;
  const QDir dir(QStringLiteral(":/assets/fonts"));
  const QStringList files = dir.entryList({QStringLiteral("*.ttf"), QStringLiteral("*.otf")}, QDir::Files, QDir::Name);
  for (const QString& file : files) {
    // The fonts are stored uncompressed: this is the executable's own mapped data, which Qt and
    // FreeType then share on every thread that draws text, instead of reading a copy of the file
    // into the heap for each of them.
    const QResource resource(dir.filePath(file));
    const QByteArray data = resource.uncompressedData();
    const int id = data.isEmpty() ? -1 : QFontDatabase::addApplicationFontFromData(data);
    if (id < 0) {
      qCWarning(lcUi).noquote() << "[loadAppFonts] could not load" << file;
      continue;
    }
    for (const QString& family : QFontDatabase::applicationFontFamilies(id))
      if (!families.contains(family)) families.append(family);
  }
  qCDebug(lcUi).noquote() << "[loadAppFonts] families:" << families.join(QStringLiteral(", "));
  for (const Fallback& fallback : kFallbacks) {
    const QString family = QString::fromLatin1(fallback.family);
    const QString cyrillic = QString::fromLatin1(fallback.cyrillic);
    if (families.contains(family) && families.contains(cyrillic) && !QFont::substitutes(family).contains(cyrillic))
      QFont::insertSubstitution(family, cyrillic);
  }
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

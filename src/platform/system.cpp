/*
 * Passes URLs and clipboard text to Qt's desktop services, and reduces the system's preferred
 * interface language to a bare lower-case code.
 */
#include "platform/system.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QLocale>
#include <QRegularExpression>

namespace orvex {

QCoro::Task<bool> DesktopUrlLauncher::open(QUrl url) {
  co_return QDesktopServices::openUrl(url);
}

void Clipboard::setText(const QString& text) {
  if (auto* clipboard = QGuiApplication::clipboard()) clipboard->setText(text);
}

QString Clipboard::text() const {
  // Without a clipboard object, reading gives an empty string and setText() does nothing.
  auto* clipboard = QGuiApplication::clipboard();
  return clipboard ? clipboard->text() : QString();
}

QString systemLanguageCode() {
  const QStringList languages = QLocale::system().uiLanguages();
  // The locale name stands in only when the system lists no interface languages.
  const QString primary = languages.isEmpty() ? QLocale::system().name() : languages.first();
  // "ru-RU" / "ru_RU" -> "ru"
  return primary.section(QRegularExpression(QStringLiteral("[-_]")), 0, 0).toLower();
}

}  // namespace orvex

#include "settings/l10n_bridge.h"

#include "core/qml_registry.h"
#include "l10n/app_strings.h"
#include "settings/settings_service.h"

#include <cmath>

namespace orvex {

L10nBridge::L10nBridge(SettingsService* settings, QObject* parent) : QObject(parent) {
  _follow(settings);
}

L10nBridge* L10nBridge::create(QQmlEngine* engine, QJSEngine*) {
  const QmlServices* services = QmlServices::of(engine);
  return new L10nBridge(services ? services->service<SettingsService>() : nullptr);
}

void L10nBridge::_follow(SettingsService* settings) {
  _settings = settings;
  _language = settings ? appLanguageCode(settings->appLanguage()) : QStringLiteral("en");
  if (!settings) return;
  connect(settings, &SettingsService::changed, this, [this] {
    const QString now = appLanguageCode(_settings->appLanguage());
    if (now == _language) return;
    _language = now;
    Q_EMIT languageChanged();
  });
}

QString L10nBridge::language() const {
  return _language;
}

QString L10nBridge::text(const QString& key, const QVariantList& args) const {
  return appStringsText(appLanguageFromCode(_language), key, args);
}

QString L10nBridge::plural(double count, const QString& baseKey) const {
  // QML numbers are doubles: a fractional count takes the form of its whole part, and only the
  // last two digits matter, which fmod keeps exactly even for counts beyond 64 bits.
  const qint64 n = std::isfinite(count) ? qint64(std::fmod(std::trunc(count), 100.0)) : 0;
  return AppStrings(appLanguageFromCode(_language)).plural(n, baseKey);
}

}  // namespace orvex

/*
 * Keeps the user's settings in memory and mirrors them to the preferences store. The constructor
 * loads them all, with defaults for absent keys, so the getters answer without touching the store.
 * A setter assigns its field, awaits the store and then emits changed(); _setFlag does this for
 * the booleans. The change methods start a setter without waiting for it.
 */
#include "settings/settings_service.h"

#include "core/async.h"
#include "platform/preferences_store.h"
#include "platform/system.h"

namespace orvex {

AppLanguage appLanguageFromCode(const QString& code) {
  // Matching by prefix accepts locale forms such as "ru_RU" as well as the name "Русский"; an
  // empty code gives English.
  const QString normalized = code.trimmed().toLower();
  if (normalized.startsWith(u"ru") || normalized.startsWith(QStringLiteral("рус"))) return AppLanguage::ru;
  return AppLanguage::en;
}

SettingsService::SettingsService(PreferencesStore& store, std::function<QString()> deviceLanguageCode, QObject* parent)
    : QObject(parent), _store(store), _deviceLanguageCode(std::move(deviceLanguageCode)) {
  // Has to be set before _load(), which calls it when no language is stored: calling an empty
  // std::function throws.
  if (!_deviceLanguageCode) _deviceLanguageCode = &systemLanguageCode;
  _load();
}

void SettingsService::_load() {
  _killSwitch = _store.getBool(kKillSwitchKey).value_or(false);
  _autoConnect = _store.getBool(kAutoConnectKey).value_or(false);
  _dpiDirectEnabled = _store.getBool(kDpiDirectKey).value_or(true);
  _adsBlockEnabled = _store.getBool(kAdsBlockKey).value_or(false);
  _notifications = _store.getBool(kNotificationsKey).value_or(true);
  _autoReconnect = _store.getBool(kAutoReconnectKey).value_or(true);
  _startAtLogin = _store.getBool(kStartAtLoginKey).value_or(false);

  if (const auto stored = _store.getString(kLanguageKey))
    _appLanguage = appLanguageFromCode(*stored);
  else
    _appLanguage = appLanguageFromCode(_deviceLanguage());

  // A tag read from the older key lives in memory only until the user picks a server again.
  _selectedServerTag = _store.getString(kSelectedServerTagKey);
  if (!_selectedServerTag) _selectedServerTag = _store.getString(kLegacySelectedServerIdKey);
}

// The answer is not written to the store, so until a language is picked each start asks the system
// again.
QString SettingsService::_deviceLanguage() const {
  return _deviceLanguageCode();
}

// The key is a reference held across the wait, so it has to outlive the task, as the static key
// constants passed below do. There is no check for an equal value: setting the same one writes and
// notifies again.
QCoro::Task<> SettingsService::_setFlag(bool SettingsService::*field, const QString& key, bool value) {
  this->*field = value;
  co_await _store.setBool(key, value);
  Q_EMIT changed();
}

QCoro::Task<> SettingsService::setKillSwitch(bool value) {
  return _setFlag(&SettingsService::_killSwitch, kKillSwitchKey, value);
}
QCoro::Task<> SettingsService::setAutoConnect(bool value) {
  return _setFlag(&SettingsService::_autoConnect, kAutoConnectKey, value);
}
QCoro::Task<> SettingsService::setDpiDirectEnabled(bool value) {
  return _setFlag(&SettingsService::_dpiDirectEnabled, kDpiDirectKey, value);
}
QCoro::Task<> SettingsService::setAdsBlockEnabled(bool value) {
  return _setFlag(&SettingsService::_adsBlockEnabled, kAdsBlockKey, value);
}
QCoro::Task<> SettingsService::setNotifications(bool value) {
  return _setFlag(&SettingsService::_notifications, kNotificationsKey, value);
}
QCoro::Task<> SettingsService::setAutoReconnect(bool value) {
  return _setFlag(&SettingsService::_autoReconnect, kAutoReconnectKey, value);
}
QCoro::Task<> SettingsService::setStartAtLogin(bool value) {
  return _setFlag(&SettingsService::_startAtLogin, kStartAtLoginKey, value);
}

QCoro::Task<> SettingsService::setAppLanguage(AppLanguage value) {
  _appLanguage = value;
  co_await _store.setString(kLanguageKey, appLanguageCode(value));
  Q_EMIT changed();
}

QCoro::Task<> SettingsService::setSelectedServerTag(std::optional<QString> tag) {
  // Picking the tag already held writes nothing, even if it was read from the older key.
  if (tag == _selectedServerTag) co_return;
  _selectedServerTag = tag;
  if (tag)
    co_await _store.setString(kSelectedServerTagKey, *tag);
  else
    co_await _store.remove(kSelectedServerTagKey);
  // The older key is removed even when the tag is cleared, since _load() would otherwise fall back
  // to it and bring the old choice back at the next start.
  co_await _store.remove(kLegacySelectedServerIdKey);
  Q_EMIT changed();
}

void SettingsService::changeNotifications(bool value) {
  startWithoutWaiting(setNotifications(value), QStringLiteral("[SettingsService.setNotifications]"));
}
void SettingsService::changeAutoReconnect(bool value) {
  startWithoutWaiting(setAutoReconnect(value), QStringLiteral("[SettingsService.setAutoReconnect]"));
}
void SettingsService::changeAppLanguage(const QString& code) {
  startWithoutWaiting(setAppLanguage(appLanguageFromCode(code)), QStringLiteral("[SettingsService.setAppLanguage]"));
}

}  // namespace orvex

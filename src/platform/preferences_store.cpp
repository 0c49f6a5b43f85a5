#include "platform/preferences_store.h"

#include <QCoreApplication>
#include <QSettings>

#include "core/logging.h"

namespace orvex {

PreferencesStore::PreferencesStore() : _iniPath() {
  _settings = _openSettings();
  load();
}

PreferencesStore::PreferencesStore(const QString& iniPath) : _iniPath(iniPath) {
  _settings = _openSettings();
  load();
}

std::unique_ptr<QSettings> PreferencesStore::_openSettings() const {
  if (_iniPath) return std::make_unique<QSettings>(*_iniPath, QSettings::IniFormat);
  return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("OrvexProxy"),
                                     QStringLiteral("OrvexProxy"));
}

PreferencesStore::~PreferencesStore() = default;

void PreferencesStore::load() {
  const QStringList keys = _settings->allKeys();
  for (const QString& key : keys) _values.insert(key, _settings->value(key));
  if (_settings->status() != QSettings::NoError)
    qCWarning(lcPlatform).noquote() << "[PreferencesStore] could not read" << _settings->fileName();
}

bool PreferencesStore::contains(const QString& key) const {
  return _values.contains(key);
}

std::optional<bool> PreferencesStore::getBool(const QString& key) const {
  const auto it = _values.constFind(key);
  if (it == _values.cend()) return std::nullopt;
  // The INI backend hands booleans back as the texts "true"/"false"; anything else is not a flag.
  if (it->typeId() == QMetaType::Bool) return it->toBool();
  const QString text = it->toString().trimmed().toLower();
  if (text == u"true" || text == u"1") return true;
  if (text == u"false" || text == u"0") return false;
  return std::nullopt;
}

std::optional<QString> PreferencesStore::getString(const QString& key) const {
  const auto it = _values.constFind(key);
  if (it == _values.cend()) return std::nullopt;
  return it->toString();
}

void PreferencesStore::persist(const QString& key, const std::optional<QVariant>& value) {
  if (value) {
    _values.insert(key, *value);
    _settings->setValue(key, *value);
  } else {
    _values.remove(key);
    _settings->remove(key);
  }
  _settings->sync();
  if (_settings->status() == QSettings::NoError) return;
  // QSettings keeps its first error for the object's life (a malformed line read at start, a
  // write that failed once), so it cannot tell whether this write reached the store. A fresh
  // object, which has read the store anew, judges this write by itself.
  _settings = _openSettings();
  if (_settings->status() == QSettings::NoError && _holds(*_settings, key, value)) return;
  if (value)
    _settings->setValue(key, *value);
  else
    _settings->remove(key);
  _settings->sync();
  if (_settings->status() == QSettings::NoError) return;
  throw PreferencesWriteError("Could not save the setting \"" + key.toStdString() + "\" to " +
                              _settings->fileName().toStdString());
}

bool PreferencesStore::_holds(const QSettings& settings, const QString& key, const std::optional<QVariant>& value) {
  if (!value) return !settings.contains(key);
  // The INI backend reads every value back as text.
  return settings.contains(key) && settings.value(key).toString() == value->toString();
}

QCoro::Task<> PreferencesStore::setBool(const QString& key, bool value) {
  persist(key, QVariant(value));
  co_return;
}

QCoro::Task<> PreferencesStore::setString(const QString& key, const QString& value) {
  persist(key, QVariant(value));
  co_return;
}

QCoro::Task<> PreferencesStore::remove(const QString& key) {
  persist(key, std::nullopt);
  co_return;
}

QString PreferencesStore::fileName() const {
  return _settings->fileName();
}

}  // namespace orvex

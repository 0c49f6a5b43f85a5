#include "platform/preferences_store.h"

#include <QCoreApplication>
#include <QSettings>

#include "app/logging.h"

namespace orvex {

PreferencesStore::PreferencesStore()
    : _settings(std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                            QStringLiteral("OrvexProxy"), QStringLiteral("OrvexProxy"))) {
  load();
}

PreferencesStore::PreferencesStore(const QString& iniPath)
    : _settings(std::make_unique<QSettings>(iniPath, QSettings::IniFormat)) {
  load();
}

PreferencesStore::~PreferencesStore() = default;

void PreferencesStore::load() {
  const QStringList keys = _settings->allKeys();
  for (const QString& key : keys) _values.insert(key, _settings->value(key));
  if (_settings->status() != QSettings::NoError)
    qCWarning(lcPlatform).noquote() << "[PreferencesStore] could not read" << _settings->fileName();
}

bool PreferencesStore::contains(const QString& key) const { return _values.contains(key); }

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
  if (_settings->status() != QSettings::NoError) {
    throw PreferencesWriteError("Could not save the setting \"" + key.toStdString() + "\" to " +
                                _settings->fileName().toStdString());
  }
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

QString PreferencesStore::fileName() const { return _settings->fileName(); }

}  // namespace orvex

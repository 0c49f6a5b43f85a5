#pragma once

#include <QCoro/QCoroTask>
#include <QHash>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>
#include <stdexcept>

class QSettings;

namespace orvex {

// Raised by a write that QSettings could not persist. The in-memory value has already changed.
class PreferencesWriteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The key-value preferences store: booleans and texts, all values read into memory once at
// construction. Reads never touch the disk; a write completes when QSettings has synced it.
class PreferencesStore {
 public:
  // Default location: the registry on Windows, an INI file under the user's config folder elsewhere.
  PreferencesStore();
  // An INI file at `iniPath` (tests, portable installs).
  explicit PreferencesStore(const QString& iniPath);
  ~PreferencesStore();
  PreferencesStore(const PreferencesStore&) = delete;
  PreferencesStore& operator=(const PreferencesStore&) = delete;

  bool contains(const QString& key) const;
  // Absent when the key is missing or its stored value is not a boolean.
  std::optional<bool> getBool(const QString& key) const;
  // Absent when the key is missing.
  std::optional<QString> getString(const QString& key) const;

  QCoro::Task<> setBool(const QString& key, bool value);
  QCoro::Task<> setString(const QString& key, const QString& value);
  QCoro::Task<> remove(const QString& key);

  QString fileName() const;

 private:
  void load();
  void persist(const QString& key, const std::optional<QVariant>& value);
  std::unique_ptr<QSettings> _openSettings() const;
  static bool _holds(const QSettings& settings, const QString& key, const std::optional<QVariant>& value);

  std::optional<QString> _iniPath;  // absent: the platform's native store
  std::unique_ptr<QSettings> _settings;
  QHash<QString, QVariant> _values;
};

}  // namespace orvex

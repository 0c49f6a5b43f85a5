/*
 * Keeps a preferences store on a temporary INI file that a test can seed, reopen and read without
 * going through the store.
 */
#include "support/temp_preferences.h"

#include <QFile>
#include <QSettings>

namespace orvex::testing {

TempPreferences::TempPreferences(const QString& seed) {
  if (!seed.isEmpty()) {
    QFile file(path());
    if (file.open(QIODevice::WriteOnly)) file.write(seed.toUtf8());
  }
  _store = std::make_unique<PreferencesStore>(path());
}

// Destroys the earlier store, so references taken from store() before this call must not be used
// again.
PreferencesStore& TempPreferences::reopen() {
  _store = std::make_unique<PreferencesStore>(path());
  return *_store;
}

QString TempPreferences::onDisk(const QString& key) const {
  QSettings settings(path(), QSettings::IniFormat);
  // The marker tells a missing key from one stored with empty text.
  return settings.contains(key) ? settings.value(key).toString() : QStringLiteral("<absent>");
}

}  // namespace orvex::testing

#pragma once

#include <QString>
#include <QTemporaryDir>

#include <memory>

#include "platform/preferences_store.h"

namespace orvex::testing {

// A preferences store on a fresh INI file in its own temporary folder. `seed` writes raw lines
// before the store loads, the way an earlier run (or an older version) would have left them.
class TempPreferences {
 public:
  explicit TempPreferences(const QString& seed = {});
  PreferencesStore& store() { return *_store; }
  QString path() const { return _dir.filePath(QStringLiteral("prefs.ini")); }
  // Reopens the file as a new store, as the next start of the client would.
  PreferencesStore& reopen();
  // What the next start would read for `key`, straight from disk.
  QString onDisk(const QString& key) const;

 private:
  QTemporaryDir _dir;
  std::unique_ptr<PreferencesStore> _store;
};

}  // namespace orvex::testing

#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace orvex {

class PreferencesStore;
class SecureStore;

// The session token, kept in the platform's secure credential store under "orvex_jwt".
// Instances hold no state: every one sees the same stored entry.
class TokenStore {
 public:
  static constexpr auto kKey = "orvex_jwt";

  // Without a secure store every operation fails as an unavailable one would; without a
  // preferences store no token of an older installation is looked for.
  TokenStore(SecureStore* secure, PreferencesStore* preferences);

  // The stored token, trimmed; absent when none or blank. A token that an older installation
  // left in the preferences store is moved into the secure store on the way.
  QCoro::Task<std::optional<QString>> read();
  // Stores the token as received.
  QCoro::Task<> write(QString token);
  QCoro::Task<> clear();

 private:
  SecureStore& _secure() const;
  PreferencesStore* _preferences() const;

  SecureStore* _secureStore;
  PreferencesStore* _preferencesStore;
};

// The device identifier sent with configuration requests: created once per installation and
// kept in the preferences store under "orvex_hwid".
class HwidStore {
 public:
  static constexpr auto kKey = "orvex_hwid";

  // Without a store, readOrCreate() fails.
  explicit HwidStore(PreferencesStore* preferences);

  QCoro::Task<QString> readOrCreate();

  // A random version-4 UUID in lowercase, from the system's cryptographically secure generator.
  static QString uuidV4();

  virtual ~HwidStore() = default;

 protected:
  // Virtual so that a test can hold a write open and overlap two first calls.
  virtual QCoro::Task<> _write(QString id);

 private:
  PreferencesStore& _store() const;
  std::optional<QString> _read() const;

  PreferencesStore* _preferences;
  std::optional<QString> _cached;
};

}  // namespace orvex

#include "api/credential_stores.h"

#include <QRandomGenerator>

#include <stdexcept>

#include "platform/preferences_store.h"
#include "platform/secure_store.h"

namespace orvex {

namespace {
const QString kTokenKey = QString::fromLatin1(TokenStore::kKey);
const QString kHwidKey = QString::fromLatin1(HwidStore::kKey);
}  // namespace

TokenStore::TokenStore(SecureStore* secure, PreferencesStore* preferences)
    : _secureStore(secure), _preferencesStore(preferences) {}

SecureStore& TokenStore::_secure() const {
  if (!_secureStore) throw SecureStoreError("Secure storage is not available");
  return *_secureStore;
}

PreferencesStore* TokenStore::_preferences() const {
  return _preferencesStore;
}

QCoro::Task<std::optional<QString>> TokenStore::read() {
  SecureStore& secure = _secure();
  std::optional<QString> stored = co_await secure.read(kTokenKey);
  if (!stored) {
    PreferencesStore* preferences = _preferences();
    const std::optional<QString> legacy = preferences ? preferences->getString(kTokenKey) : std::nullopt;
    if (legacy) {
      // Write first: if the secure store refuses, the old entry stays and the next start retries.
      if (!legacy->trimmed().isEmpty()) co_await secure.write(kTokenKey, *legacy);
      co_await preferences->remove(kTokenKey);
      stored = legacy;
    }
  }
  if (!stored) co_return std::nullopt;
  QString token = stored->trimmed();
  if (token.isEmpty()) co_return std::nullopt;
  co_return token;
}

QCoro::Task<> TokenStore::write(QString token) {
  co_await _secure().write(kTokenKey, token);
}

QCoro::Task<> TokenStore::clear() {
  co_await _secure().remove(kTokenKey);
  PreferencesStore* preferences = _preferences();
  if (preferences && preferences->contains(kTokenKey)) co_await preferences->remove(kTokenKey);
}

HwidStore::HwidStore(PreferencesStore* preferences) : _preferences(preferences) {}

PreferencesStore& HwidStore::_store() const {
  if (!_preferences) throw std::logic_error("HwidStore used without a preferences store");
  return *_preferences;
}

std::optional<QString> HwidStore::_read() const {
  const std::optional<QString> stored = _store().getString(kHwidKey);
  if (!stored) return std::nullopt;
  QString id = stored->trimmed();
  if (id.isEmpty()) return std::nullopt;
  return id;
}

QCoro::Task<> HwidStore::_write(QString id) {
  co_await _store().setString(kHwidKey, id);
}

QCoro::Task<QString> HwidStore::readOrCreate() {
  if (_cached) {
    // A copy: QCoro 0.8 moves out of a co_return operand that names a member, which would empty
    // the cache for the next request.
    QString cached = *_cached;
    co_return cached;
  }
  if (std::optional<QString> stored = _read()) {
    _cached = stored;
    co_return *stored;
  }
  // Cached before the write completes, so that a second first call (the start-up prefetch and
  // connect run side by side) reuses this identifier instead of storing a second device.
  QString id = uuidV4();
  _cached = id;
  try {
    co_await _write(id);
  } catch (...) {
    if (_cached == id) _cached.reset();
    throw;
  }
  co_return id;
}

QString HwidStore::uuidV4() {
  quint8 bytes[16];
  QRandomGenerator* generator = QRandomGenerator::system();
  for (quint8& byte : bytes) byte = quint8(generator->bounded(256));
  bytes[6] = quint8((bytes[6] & 0x0F) | 0x40);
  bytes[8] = quint8((bytes[8] & 0x3F) | 0x80);
  QString digits;
  digits.reserve(36);
  static constexpr char kHex[] = "0123456789abcdef";
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) digits += u'-';
    digits += QLatin1Char(kHex[bytes[i] >> 4]);
    digits += QLatin1Char(kHex[bytes[i] & 0x0F]);
  }
  return digits;
}

}  // namespace orvex

#pragma once

#include <QCoro/QCoroTask>
#include <QHash>
#include <QString>

#include <optional>
#include <stdexcept>

namespace orvex {

// Raised when the platform's credential store cannot be reached or refuses an operation.
class SecureStoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The per-user secure credential store. Reading a key that is not there yields nothing; any other
// failure raises SecureStoreError. Values never fall back to a plaintext file.
class SecureStore {
 public:
  virtual ~SecureStore() = default;
  virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
  virtual QCoro::Task<> write(QString key, QString value) = 0;
  virtual QCoro::Task<> remove(QString key) = 0;
};

// Windows Credential Manager, or Secret Service / KWallet on Linux, through QtKeychain.
class KeychainSecureStore final : public SecureStore {
 public:
  explicit KeychainSecureStore(QString service = QStringLiteral("OrvexProxy"));
  QCoro::Task<std::optional<QString>> read(QString key) override;
  QCoro::Task<> write(QString key, QString value) override;
  QCoro::Task<> remove(QString key) override;

 private:
  QString _service;
};

// Memory only, for unit tests. `failAll` makes every operation raise, like a store that is locked.
class MemorySecureStore final : public SecureStore {
 public:
  QCoro::Task<std::optional<QString>> read(QString key) override;
  QCoro::Task<> write(QString key, QString value) override;
  QCoro::Task<> remove(QString key) override;

  QHash<QString, QString> values;
  bool failAll = false;
};

}  // namespace orvex

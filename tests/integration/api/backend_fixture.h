/*
 * Starts a backend on a free loopback port and wires an ApiClient to it that takes its token from
 * the token field and counts the reads. Tests call start first and stop last. They script replies
 * by passing answer or mode to addFault and inspect what arrived through the recorded requests.
 */
#pragma once

#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

#include "api/api_client.h"
#include "dev_backend.h"
#include "platform/preferences_store.h"
#include "platform/secure_store.h"
#include "support/await.h"

namespace orvex::test {

// The parameter is taken by value, so the coroutine owns its copy.
inline QCoro::Task<std::optional<QString>> yieldToken(std::optional<QString> token) {
  co_return token;
}

// The real client against an in-process stand-in backend on 127.0.0.1, with fresh stores.
struct BackendFixture {
  QTemporaryDir dir;
  std::unique_ptr<PreferencesStore> preferences;
  MemorySecureStore secure;
  std::unique_ptr<dev::DevBackend> backend;
  std::unique_ptr<ApiClient> api;
  std::optional<QString> token;
  int tokenReads = 0;

  void start() {
    tokenReads = 0;
    token.reset();
    secure.values.clear();
    secure.failAll = false;
    preferences = std::make_unique<PreferencesStore>(dir.filePath(QStringLiteral("prefs.ini")));
    backend = std::make_unique<dev::DevBackend>();
    backend->setConsole([](const QString&) {});
    QVERIFY(backend->listen(0));
    api = std::make_unique<ApiClient>(
        [this] {
          ++tokenReads;
          return yieldToken(token);
        },
        backend->baseUrl(), std::nullopt, preferences.get());
  }

  void stop() {
    // The client goes first, as it holds a raw pointer to preferences.
    api.reset();
    backend.reset();
    preferences.reset();
  }

  void signInAsDemo() { token = backend->issueToken(QString::fromLatin1(dev::DevBackend::kDemoAccountId)); }

  // Needs at least one recorded request.
  const dev::RecordedRequest& lastRequest() const { return backend->requests().constLast(); }
};

inline dev::Fault answer(int status, QByteArray body = {}) {
  dev::Fault fault;
  fault.status = status;
  fault.body = std::move(body);
  return fault;
}

inline dev::Fault mode(dev::Fault::Mode how) {
  dev::Fault fault;
  fault.mode = how;
  return fault;
}

}  // namespace orvex::test

#pragma once

#include <QCoro/QCoroTimer>
#include <QList>

#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>
#include <variant>

#include "api/api_client.h"
#include "auth/auth_service.h"

namespace orvex::testing {

inline QCoro::Task<std::optional<QString>> noToken() {
  co_return std::nullopt;
}

// The backend seam: each endpoint answers from a scripted outcome, after an optional delay.
class FakeBillingApi : public ApiClient {
 public:
  // The base class wants a token source and an address; the source given answers that there is no
  // token.
  FakeBillingApi() : ApiClient(&noToken, QStringLiteral("http://127.0.0.1:9/api/v1/app")) {}

  // Either a profile or the failure fetchProfile raises.
  std::function<AppProfile()> profile = [] { return AppProfile{}; };
  int profileCalls = 0;
  std::chrono::milliseconds profileDelay{0};

  std::function<void(const QString&)> referralOutcome = [](const QString&) {};
  QList<QString> referralCodes;

  std::function<void(bool)> autoRenewOutcome = [](bool) {};
  std::chrono::milliseconds autoRenewDelay{0};
  QList<bool> autoRenewValues;
  int autoRenewFinished = 0;

  QCoro::Task<AppProfile> fetchProfile() override {
    ++profileCalls;
    if (profileDelay.count() > 0) co_await QCoro::sleepFor(profileDelay);
    // The outcome runs after the delay, so a test may replace it while a request waits. What it
    // throws comes out of the awaited task.
    co_return profile();
  }

  QCoro::Task<> applyReferralCode(QString code) override {
    // Recorded before the outcome can throw, so refused codes are listed too.
    referralCodes.append(code);
    referralOutcome(code);
    co_return;
  }

  QCoro::Task<> setSubscriptionAutoRenew(bool enabled) override {
    autoRenewValues.append(enabled);
    if (autoRenewDelay.count() > 0) co_await QCoro::sleepFor(autoRenewDelay);
    // Counted before the outcome runs, so a request that then fails also counts as finished.
    ++autoRenewFinished;
    autoRenewOutcome(enabled);
  }
};

class FakeAuth : public AuthService {
 public:
  AuthStatus status() const override { return AuthStatus::signedIn; }
  bool signingIn() const override { return false; }
  const std::optional<AppUser>& currentUser() const override { return _user; }
  QCoro::Task<> restoreSession() override { co_return; }
  QCoro::Task<> refreshProfile() override {
    ++refreshCalls;
    // Deliberately not an ApiException: callers meet a failure from outside the backend's own
    // kind.
    if (refreshThrows) throw std::runtime_error("secure store locked");
    co_return;
  }
  QCoro::Task<> signOut() override { co_return; }
  QCoro::Task<> signInWithTelegram() override { co_return; }
  QCoro::Task<> requestEmailCode(QString) override { co_return; }
  QCoro::Task<> signInWithEmailCode(QString, QString) override { co_return; }

  int refreshCalls = 0;
  bool refreshThrows = false;

 private:
  std::optional<AppUser> _user = AppUser{};
};

}  // namespace orvex::testing

#pragma once

#include <utility>

#include "auth/auth_service.h"

namespace orvex::test {

// An account whose user the test sets; none means signed out, as it starts.
class SteeredAuth : public AuthService {
 public:
  AuthStatus status() const override { return _user ? AuthStatus::signedIn : AuthStatus::signedOut; }
  bool signingIn() const override { return false; }
  const std::optional<AppUser>& currentUser() const override { return _user; }
  QCoro::Task<> restoreSession() override { co_return; }
  QCoro::Task<> refreshProfile() override { co_return; }
  QCoro::Task<> signOut() override {
    ++signOutCalls;
    setUser(std::nullopt);
    Q_EMIT signedOutByUser();
    co_return;
  }
  void setUser(std::optional<AppUser> user) {
    _user = std::move(user);
    Q_EMIT changed();
  }

  int signOutCalls = 0;

 private:
  std::optional<AppUser> _user;
};

// Signed in with a default user: for tests whose subject only needs the router's signed-in rules.
class SignedInAuth : public SteeredAuth {
 public:
  SignedInAuth() { setUser(AppUser{}); }
};

}  // namespace orvex::test

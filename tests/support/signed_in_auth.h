#pragma once

#include "auth/auth_service.h"

namespace orvex::test {

// An account that is signed in and stays so: for tests whose subject only needs the router's
// signed-in rules.
class SignedInAuth : public AuthService {
 public:
  AuthStatus status() const override { return AuthStatus::signedIn; }
  bool signingIn() const override { return false; }
  const std::optional<AppUser>& currentUser() const override { return _user; }
  QCoro::Task<> restoreSession() override { co_return; }
  QCoro::Task<> refreshProfile() override { co_return; }
  QCoro::Task<> signOut() override { co_return; }

 private:
  std::optional<AppUser> _user = AppUser{};
};

}  // namespace orvex::test

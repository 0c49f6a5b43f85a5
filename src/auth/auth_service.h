#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <optional>

#include "api/wire_records.h"

namespace orvex {

namespace authstatus {
Q_NAMESPACE
// The order is part of the contract: the router compares against it.
enum class AuthStatus { unknown, signedOut, signedIn };
Q_ENUM_NS(AuthStatus)
}  // namespace authstatus
using authstatus::AuthStatus;

// The session life cycle as the rest of the client sees it. Change-notifying: `changed` fires
// after every change of status, current user or signingIn.
class AuthService : public QObject {
  Q_OBJECT
  Q_PROPERTY(orvex::authstatus::AuthStatus status READ status NOTIFY changed)
  Q_PROPERTY(bool signingIn READ signingIn NOTIFY changed)

 public:
  using QObject::QObject;

  virtual AuthStatus status() const = 0;
  virtual bool signingIn() const = 0;
  // Present exactly when the status is signedIn.
  virtual const std::optional<AppUser>& currentUser() const = 0;

  // Examines the stored session; afterwards the status is signedIn or signedOut.
  virtual QCoro::Task<> restoreSession() = 0;
  // Quiet profile refresh; never raises for backend failures.
  virtual QCoro::Task<> refreshProfile() = 0;
  virtual QCoro::Task<> signOut() = 0;

  // Sign-in operations; they raise ApiException with a message ready for the user.
  virtual QCoro::Task<> signInWithTelegram() = 0;
  virtual QCoro::Task<> requestEmailCode(QString email) = 0;
  virtual QCoro::Task<> signInWithEmailCode(QString email, QString code) = 0;

 Q_SIGNALS:
  void changed();
};

}  // namespace orvex

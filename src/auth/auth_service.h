#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <exception>
#include <optional>

#include "api/wire_records.h"

#include "api/api_exception.h"

namespace orvex {

// A sign-in whose session token the system's credential store refused. An ApiException like every
// sign-in failure (the English text for logs and callers that show messages as they are); the
// login screen shows it in the user's language.
class SessionNotStoredError : public ApiException {
 public:
  SessionNotStoredError()
      : ApiException(QString::fromUtf8(
            "Could not save the session on this computer: the system's credential store is unavailable.")) {}
};

// A Telegram sign-in that the user called off while it waited for the approval. Not a failure to
// report: the screen that cancelled it already knows.
class TelegramSignInCancelled : public std::exception {
 public:
  const char* what() const noexcept override { return "the Telegram sign-in was cancelled"; }
};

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
  // The current user for screens: empty while signed out. Keys are AppUser's field names.
  Q_PROPERTY(QVariantMap user READ userMap NOTIFY changed)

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

  // Sign-in operations; they raise ApiException with a message ready for the user. The defaults
  // raise a plain error (sign-in method unavailable), so fakes only override what they need.
  virtual QCoro::Task<> signInWithTelegram();
  virtual QCoro::Task<> requestEmailCode(QString email);
  virtual QCoro::Task<> signInWithEmailCode(QString email, QString code);
  // Ends a Telegram sign-in that waits for the approval: `signingIn` clears at once, so the other
  // way in is usable again, and the waiting sign-in raises TelegramSignInCancelled. Does nothing
  // when no Telegram sign-in waits (a service without Telegram sign-in has none to end).
  virtual void cancelTelegramSignIn() {}

  QVariantMap userMap() const;

  // QML entry points. They never raise: each one reports its outcome through the matching signal:
  // ok, and when not ok the backend's message, or an empty text when the failure was not an
  // ApiException (the screen then shows its own "login.unavailable").
  Q_INVOKABLE void startTelegramSignIn();
  Q_INVOKABLE void startEmailCodeRequest(const QString& email);

 Q_SIGNALS:
  void changed();
  // The user signed out (the token is gone at their request); not a restore that failed.
  void signedOutByUser();
  // A Telegram sign-in tried to hand its link to the system: `link` is the link a person may
  // open by hand (empty when there is none fit to hand out), `opened` whether the system took it.
  void telegramLinkTried(const QString& link, bool opened);
  void telegramSignInFinished(bool ok, const QString& message);
  void emailCodeRequestFinished(bool ok, const QString& message);

 private:
  QCoro::Task<> _runForQml(QCoro::Task<> task, int which);
};

}  // namespace orvex

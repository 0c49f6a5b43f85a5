/*
 * Holds what auth services share: sign-in operations that fail unless overridden, the current user
 * as a map for QML, and the QML entry points. An entry point starts the virtual operation and
 * passes its task to _runForQml(), which waits for it and turns the result or exception into a
 * signal.
 */
#include "auth/auth_service.h"

#include <QPointer>

#include <stdexcept>

#include "api/api_exception.h"
#include "core/async.h"
#include "core/logging.h"

namespace orvex {

// The unreachable co_return makes this a coroutine, so the error is kept in the task and raised
// when it is awaited. Without it the throw would happen during the call itself, outside the try
// block in _runForQml().
QCoro::Task<> AuthService::signInWithTelegram() {
  throw std::logic_error("this sign-in method is not available");
  co_return;
}

QCoro::Task<> AuthService::requestEmailCode(QString) {
  throw std::logic_error("this sign-in method is not available");
  co_return;
}

QCoro::Task<> AuthService::signInWithEmailCode(QString, QString) {
  throw std::logic_error("this sign-in method is not available");
  co_return;
}

QVariantMap AuthService::userMap() const {
  const std::optional<AppUser>& user = currentUser();
  if (!user) return {};
  // A missing value becomes an invalid QVariant, which QML sees as undefined and can tell from an
  // empty text.
  const auto optionalText = [](const std::optional<QString>& text) { return text ? QVariant(*text) : QVariant(); };
  return {
      {QString::fromUtf8("displayName"), user->displayName},
      {QString::fromUtf8("email"), optionalText(user->email)},
      {QString::fromUtf8("isActive"), user->isActive},
      {QString::fromUtf8("planName"), optionalText(user->planName)},
      {QString::fromUtf8("daysLeft"), user->daysLeft},
      {QString::fromUtf8("trafficUsedGb"), user->trafficUsedGb},
      {QString::fromUtf8("trafficLimitGb"), user->trafficLimitGb},
      {QString::fromUtf8("devicesUsed"), user->devicesUsed},
      {QString::fromUtf8("devicesLimit"), user->devicesLimit},
      {QString::fromUtf8("referralCode"), optionalText(user->referralCode)},
  };
}

namespace {
enum Which { telegram, emailRequest };
}

QCoro::Task<> AuthService::_runForQml(QCoro::Task<> task, int which) {
  QPointer<AuthService> self(this);
  bool ok = true;
  QString message;
  try {
    // A cancelled Telegram sign-in is not an ApiException, so it is reported as not ok with an
    // empty message.
    co_await std::move(task);
  } catch (const ApiException& e) {
    ok = false;
    message = e.message();
  } catch (const std::exception& e) {
    // Not a message for the user: the screen shows its own localised fallback.
    ok = false;
    qCWarning(lcAuth).noquote() << "[AuthService] operation failed:" << e.what();
  }
  // The service may be gone after the wait, and then there is nobody to emit the signal.
  if (!self) co_return;
  switch (which) {
    case telegram: Q_EMIT self->telegramSignInFinished(ok, message); break;
    case emailRequest: Q_EMIT self->emailCodeRequestFinished(ok, message); break;
  }
}

void AuthService::startTelegramSignIn() {
  startWithoutWaiting(_runForQml(signInWithTelegram(), telegram), QString::fromUtf8("[signInWithTelegram]"));
}

void AuthService::startEmailCodeRequest(const QString& email) {
  startWithoutWaiting(_runForQml(requestEmailCode(email), emailRequest), QString::fromUtf8("[requestEmailCode]"));
}

}  // namespace orvex

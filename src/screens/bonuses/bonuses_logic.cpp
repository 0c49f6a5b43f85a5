/*
 * Supplies the referral code to share and sends a friend's code to the backend. ReferralApplyForm
 * holds one request at a time: it goes busy, awaits the service, and turns the answer into a
 * localisation key through applyResultKey.
 */
#include "screens/bonuses/bonuses_logic.h"

#include "api/api_exception.h"
#include "billing/subscription_service.h"
#include "core/async.h"
#include "core/qml_registry.h"

namespace orvex::bonuses {

// A code made of spaces counts as none after trimming. " ab12 " becomes "AB12".
QString shownCode(const std::optional<AppUser>& user) {
  const QString code = user && user->referralCode ? user->referralCode->trimmed() : QString();
  return (code.isEmpty() ? QStringLiteral("ORVEX") : code).toUpper();
}

QString applyResultKey(bool applied, std::optional<int> statusCode) {
  if (applied) return QStringLiteral("bonus.apply.success");
  // A failure without a status reads as 0 and so gets the general error key, as does a status not
  // listed here.
  switch (statusCode.value_or(0)) {
    case 400: return QStringLiteral("bonus.apply.own");
    case 404: return QStringLiteral("bonus.apply.notFound");
    case 409: return QStringLiteral("bonus.apply.already");
    case 422: return QStringLiteral("bonus.apply.invalid");
    case 429: return QStringLiteral("bonus.apply.rateLimited");
    default: return QStringLiteral("bonus.apply.error");
  }
}

}  // namespace orvex::bonuses

namespace orvex {

ReferralApplyForm::ReferralApplyForm(QObject* parent) : QObject(parent) {}

void ReferralApplyForm::classBegin() {
  if (const QmlServices* services = QmlServices::of(this); services && !_service)
    _service = services->service<SubscriptionService>();
}

void ReferralApplyForm::apply(const QString& text) {
  startWithoutWaiting(applyCode(text), QStringLiteral("[ReferralApplyForm]"));
}

QCoro::Task<> ReferralApplyForm::applyCode(QString text) {
  const QString code = text.trimmed();
  if (_busy || !_service) co_return;
  QPointer<ReferralApplyForm> self(this);
  QPointer<SubscriptionService> service(_service);
  _busy = true;
  // The previous answer is taken away before the new request, so it cannot be mistaken for this
  // one's.
  _resultKey.clear();
  Q_EMIT changed();

  std::optional<QString> key;
  bool failed = false;
  try {
    co_await service->applyReferralCode(code);
    key = bonuses::applyResultKey(true, std::nullopt);
  } catch (const ApiException& e) {
    key = bonuses::applyResultKey(false, e.statusCode());
    failed = true;
  } catch (...) {
    // An error other than an ApiException has no message of its own: the form is released, if it
    // still exists, and the error passes on to whoever awaits the task.
    if (self) {
      _busy = false;
      Q_EMIT changed();
    }
    throw;
  }
  if (!self) co_return;
  _busy = false;
  _resultKey = *key;
  _resultIsError = failed;
  Q_EMIT changed();
  // Sent after the state is settled, so a handler finds the form idle with its result in place.
  if (!failed) Q_EMIT applied();
}

}  // namespace orvex

/*
 * Turns typed text into an amount, and the subscription service's state into one comparable
 * snapshot for the balance screen. BalanceModel rebuilds the snapshot whenever the service reports
 * a change and emits a single signal if some field differs. Without a service it shows the default
 * snapshot, with the flags off and the texts empty.
 */
#include "screens/balance/balance_logic.h"

#include "billing/subscription_service.h"
#include "core/qml_registry.h"

namespace orvex::balance {

const QList<int>& presetAmounts() {
  static const QList<int> amounts{150, 300, 500, 1000};
  return amounts;
}

double amountFromText(const QString& text) {
  const QString digits = text.trimmed();
  if (digits.isEmpty()) return 0;
  for (const QChar c : digits)
    if (c < u'0' || c > u'9') return 0;
  // Past 2^53 the double is no longer exact, but it is far outside any accepted amount either way.
  bool ok = false;
  // A run of digits beyond the range of a double clears ok and reads 0.
  const double value = digits.toDouble(&ok);
  return ok ? value : 0;
}

Outcome outcomeOf(const SubscriptionService& subscription) {
  Outcome outcome;
  outcome.busy = subscription.busy();
  const PromoStatus status = subscription.promoStatus();
  outcome.promoLoading = status == PromoStatus::loading;
  outcome.promoShown = status != PromoStatus::idle;
  outcome.promoSucceeded = status == PromoStatus::success;
  outcome.promoMessage = subscription.promoMessage();
  // The pending notice decides whether something is shown; its text may still be missing and is
  // then empty.
  if (const auto& pending = subscription.pendingNotice()) {
    outcome.noticeShown = true;
    outcome.notice = subscription.notice().value_or(QString());
    outcome.noticeIsError = pending->isError;
  }
  return outcome;
}

}  // namespace orvex::balance

namespace orvex {

BalanceModel::BalanceModel(QObject* parent) : BalanceModel(nullptr, parent) {}

BalanceModel::BalanceModel(SubscriptionService* subscription, QObject* parent) : QObject(parent) {
  _attach(subscription);
}

void BalanceModel::classBegin() {
  if (const QmlServices* services = QmlServices::of(this); services && !_subscription)
    _attach(services->service<SubscriptionService>());
}

void BalanceModel::_attach(SubscriptionService* subscription) {
  _subscription = subscription;
  if (_subscription) connect(_subscription, &SubscriptionService::changed, this, &BalanceModel::_reread);
  _reread();
}

void BalanceModel::_reread() {
  const balance::Outcome outcome = _subscription ? balance::outcomeOf(*_subscription) : balance::Outcome{};
  if (outcome == _outcome) return;
  // Stored before the signal, so bindings that react to it read the new values.
  _outcome = outcome;
  Q_EMIT outcomeChanged();
}

}  // namespace orvex

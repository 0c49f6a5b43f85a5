/*
 * Keeps display-ready texts for the bonuses screen. A change in either the auth or the
 * subscription service leads to _reread, which recomputes the lot and signals the code group and
 * the figures group separately, so a new count does not disturb what depends on the code.
 */
#include "screens/bonuses/bonuses_model.h"

#include "auth/auth_service.h"
#include "billing/subscription_service.h"
#include "core/qml_registry.h"
#include "screens/bonuses/bonuses_logic.h"

namespace orvex {

BonusesModel::BonusesModel(QObject* parent) : BonusesModel(nullptr, nullptr, parent) {}

BonusesModel::BonusesModel(AuthService* auth, SubscriptionService* subscription, QObject* parent) : QObject(parent) {
  _attach(auth, subscription);
}

void BonusesModel::classBegin() {
  if (const QmlServices* services = QmlServices::of(this); services && !_auth)
    _attach(services->service<AuthService>(), services->service<SubscriptionService>());
}

void BonusesModel::_attach(AuthService* auth, SubscriptionService* subscription) {
  _auth = auth;
  _subscription = subscription;
  if (_auth) connect(_auth, &AuthService::changed, this, &BonusesModel::_reread);
  if (_subscription) connect(_subscription, &SubscriptionService::changed, this, &BonusesModel::_reread);
  _reread();
}

void BonusesModel::_reread() {
  // With nobody signed in this is the fallback code, and the invite link is then built from that.
  const QString code = bonuses::shownCode(_auth ? _auth->currentUser() : std::nullopt);
  const QString inviteLink = _subscription ? _subscription->referralBotLink(code) : QString();
  // Until the backend has answered the counters show the programme's sample figures.
  const auto counted = [this](std::optional<int> (SubscriptionService::*figure)() const, int sample) {
    // The sample stands in for a missing value, not for zero: a reported 0 is shown as "0", while
    // no answer shows 4 for the total and 2 for the active ones.
    return QString::number(_subscription ? (_subscription->*figure)().value_or(sample) : sample);
  };
  const QString total = counted(&SubscriptionService::referralsTotal, 4);
  const QString active = counted(&SubscriptionService::referralsConfirmed, 2);
  // Without a service just the currency sign is left, with no number before it.
  const QString earnings =
      (_subscription ? QString::number(_subscription->referralEarningsRub()) : QString()) + QStringLiteral(" \u20BD");

  // Compared before the fields are overwritten. The five fields are then stored before either
  // signal, so a handler of the first one does not read stale figures.
  const bool codeMoved = code != _code || inviteLink != _inviteLink;
  const bool figuresMoved = total != _totalReferrals || active != _activeReferrals || earnings != _earnings;
  _code = code;
  _inviteLink = inviteLink;
  _totalReferrals = total;
  _activeReferrals = active;
  _earnings = earnings;
  if (codeMoved) Q_EMIT codeChanged();
  if (figuresMoved) Q_EMIT figuresChanged();
}

}  // namespace orvex

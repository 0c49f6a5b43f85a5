/*
 * Keeps the account's billing state and runs the actions that change it, emitting changed() so
 * that QML reads the properties again. Each start function passes its arguments to a ForQml
 * coroutine, which awaits the real operation and turns exceptions into a log line or a result
 * value. Operations that touch state after a wait first remember the account counter and a guarded
 * pointer, then check both on waking, pointer first. forgetAccount() moves the counter on, which
 * makes the waits begun earlier drop their outcome. Top-up and activation share the busy flag,
 * while promo redemption is guarded by its own status.
 */
#include "billing/subscription_service.h"

#include <QCoro/QCoroTimer>
#include <QPointer>

#include <cmath>
#include <exception>

#include "api/api_client.h"
#include "api/api_exception.h"
#include "auth/auth_service.h"
#include "build_config.h"
#include "core/clamped_math.h"
#include "core/logging.h"

namespace orvex {

namespace {

// An absent value becomes an invalid QVariant, which QML sees as undefined, so a screen can tell
// "not known" from a real 0.
template <typename T>
QVariant optionalValue(const std::optional<T>& value) {
  return value ? QVariant::fromValue(*value) : QVariant();
}

QVariantMap planToMap(const OrvexPlan& plan) {
  return {
      {QStringLiteral("id"), plan.id},
      {QStringLiteral("name"), plan.name},
      {QStringLiteral("priceRub"), plan.priceRub},
      {QStringLiteral("oldPriceRub"), optionalValue(plan.oldPriceRub)},
      {QStringLiteral("discountPercent"), optionalValue(plan.discountPercent)},
      {QStringLiteral("gb"), plan.gb},
      {QStringLiteral("devices"), plan.devices},
      {QStringLiteral("periodDays"), plan.periodDays},
      {QStringLiteral("description"), plan.description},
      {QStringLiteral("adjustable"), orvexPlanIsAdjustable(plan)},
  };
}

// The fallback is dereferenced unchecked, so the catalogue must keep a plan with the id "premium".
// The reference points into the static catalogue and may be held across a co_await.
const OrvexPlan& planOrPremium(const QString& planId) {
  if (const OrvexPlan* plan = orvexPlanById(planId)) return *plan;
  return *orvexPlanById(QStringLiteral("premium"));
}

void logFailure(const char* tag, const std::exception& e) {
  qCWarning(lcBilling).noquote() << tag << "failed:" << QString::fromUtf8(e.what());
}

}  // namespace

SubscriptionService::SubscriptionService(ApiClient& api, AuthService& auth, PromoCodeValidator promoValidator,
                                         QObject* parent)
    : QObject(parent), _api(api), _auth(auth), _promoValidator(std::move(promoValidator)) {}

SubscriptionService::~SubscriptionService() = default;

std::optional<QString> SubscriptionService::notice() const {
  if (!_pendingNotice) return std::nullopt;
  return _pendingNotice->resolve(AppLanguage::en);
}

// Each factor has its own fallback: with neither known the result is 2 * 100 = 200, and with 5
// confirmed referrals but no reward it is 5 * 100 = 500.
int SubscriptionService::referralEarningsRub() const {
  return multiplyClamped(_referralsConfirmed.value_or(2), _referralRewardRub.value_or(100));
}

// Integer division drops the part day: a balance of 2500 at 40 a day gives 62. A missing price or
// one under 1 gives no answer, which also rules out division by zero.
std::optional<int> SubscriptionService::liveDaysCovered() const {
  if (!_dailyPriceRub || *_dailyPriceRub < 1) return std::nullopt;
  return _balanceRub / *_dailyPriceRub;
}

void SubscriptionService::forgetAccount() {
  // Waiting coroutines hold the old number and compare it on waking. Without this step they would
  // write the former account's balance or notice into the state reset below.
  ++_account;
  _balanceRub = kInitialBalanceRub;
  _planName.reset();
  _daysLeft.reset();
  _trafficUsedGb.reset();
  _trafficLimitGb.reset();
  _devicesUsed.reset();
  _devicesLimit.reset();
  _dailyPriceRub.reset();
  _expiresAt.reset();
  _autoRenew = false;
  _referralsTotal.reset();
  _referralsConfirmed.reset();
  _referralRewardRub.reset();
  // An action interrupted by the sign-out returns without clearing this flag, so it has to be
  // cleared here; otherwise later top-ups and activations would be turned away. The promo status
  // below is reset for the same reason.
  _busy = false;
  _pendingNotice.reset();
  _promoStatus = PromoStatus::idle;
  _promoMessage.clear();
  Q_EMIT changed();
}

QCoro::Task<> SubscriptionService::refreshFromBackend() {
  // Both are taken before the first suspension: the pointer tells whether the service still
  // exists, the number whether it still serves the same account.
  QPointer<SubscriptionService> self(this);
  const quint64 account = _account;
  AppProfile profile;
  try {
    profile = co_await _api.fetchProfile();
  } catch (const ApiException& e) {
    qCDebug(lcBilling).noquote() << "[refreshFromBackend] skipped:" << e.message();
    co_return;
  }
  // Has to come before the account check, which reads a member and would touch a destroyed object.
  if (!self) co_return;
  if (account != _account) {
    qCDebug(lcBilling).noquote() << "[refreshFromBackend] dropped: the account signed out while it loaded";
    co_return;
  }

  // The backend's figure replaces the local balance outright, including whatever top-ups, promo
  // credits and charges were applied here.
  _balanceRub = profile.balanceRub;
  _referralsTotal = profile.referralsTotal;
  _referralsConfirmed = profile.referralsConfirmed;
  _referralRewardRub = profile.referralRewardRub;
  // A profile without a plan leaves the plan fields at their previous values.
  if (profile.plan) {
    const AppPlan& plan = *profile.plan;
    _planName = plan.name;
    _daysLeft = plan.daysLeft;
    _trafficUsedGb = plan.trafficUsedGb;
    _trafficLimitGb = plan.trafficLimitGb;
    _devicesUsed = plan.devicesUsed;
    _devicesLimit = plan.devicesLimit;
    _dailyPriceRub = plan.dailyPriceRub;
    _expiresAt = plan.expiresAt;
    _autoRenew = plan.autoRenew;
  }
  Q_EMIT changed();
}

QCoro::Task<bool> SubscriptionService::activateConfigured(int gb, int devices, int months, QString planId) {
  const OrvexPlan& plan = planOrPremium(planId);
  // A fixed plan ignores the requested volume and devices and is priced as listed: three months of
  // lite cost 3 * 150 = 450.
  if (!orvexPlanIsAdjustable(plan)) {
    gb = plan.gb;
    devices = plan.devices;
  }
  const ConfiguredPrice price = orvex::priceConfigured(plan, gb, devices, months);
  // Nothing suspends between this check and setting the flag, so a second call made during the
  // wait finds it set and leaves without touching the notice.
  if (_busy) co_return false;

  QPointer<SubscriptionService> self(this);
  const quint64 account = _account;
  _busy = true;
  _pendingNotice.reset();
  Q_EMIT changed();

  co_await QCoro::sleepFor(kProcessingDelay);
  // On an account change the busy flag is left alone, since by now it may belong to an action of
  // the next account.
  if (!self || account != _account) co_return false;
  _busy = false;

  // Compared after the wait, so a refresh or promo credit that landed meanwhile counts. A balance
  // equal to the price is enough: 350 pays for one month of premium and leaves 0.
  if (_balanceRub >= price.totalRub) {
    _balanceRub -= price.totalRub;
    // The balance is already spent: a failing refresh must not keep the outcome from the user.
    try {
      co_await _auth.refreshProfile();
    } catch (const std::exception& e) {
      logFailure("[activateConfigured] refreshProfile", e);
    }
    // Still true, because the payment went through before the refresh; only the notice is dropped,
    // so that it does not appear under another account.
    if (!self || account != _account) co_return true;
    _pendingNotice = SubNotice{QStringLiteral("sub.notice.activated"), {plan.name}, false};
    Q_EMIT changed();
    co_return true;
  }

  _pendingNotice = SubNotice{QStringLiteral("sub.notice.insufficientActivate"), {plan.name}, true};
  Q_EMIT changed();
  co_return false;
}

QCoro::Task<> SubscriptionService::topUp(int amountRub) {
  if (_busy) co_return;
  // Both limits are accepted, so 150 and 25000 pass. A refusal is reported at once, without the
  // processing wait.
  if (amountRub < kMinTopUpRub || amountRub > kMaxTopUpRub) {
    _pendingNotice = SubNotice{QStringLiteral("sub.notice.topUpRange"), {kMinTopUpRub, kMaxTopUpRub}, true};
    Q_EMIT changed();
    co_return;
  }

  QPointer<SubscriptionService> self(this);
  const quint64 account = _account;
  _busy = true;
  Q_EMIT changed();
  co_await QCoro::sleepFor(kProcessingDelay);
  // The account check comes before the credit, so money topped up under one account is not added
  // to the next one's balance.
  if (!self || account != _account) co_return;
  // Added to whatever the balance is now: a refresh may have landed during the wait.
  _balanceRub = addClamped(_balanceRub, amountRub);
  _busy = false;
  _pendingNotice = SubNotice{QStringLiteral("sub.notice.toppedUp"), {amountRub}, false};
  Q_EMIT changed();
}

QCoro::Task<> SubscriptionService::redeemPromo(QString code) {
  // Brought into the form in which the validator's list is stored: " abc " is looked up as ABC.
  const QString normalized = code.trimmed().toUpper();
  // Only another redemption blocks this one; a top-up or activation may be under way, which works
  // because the credit is added to the balance as it stands after the wait.
  if (normalized.isEmpty() || _promoStatus == PromoStatus::loading) co_return;

  QPointer<SubscriptionService> self(this);
  const quint64 account = _account;
  _promoStatus = PromoStatus::loading;
  _promoMessage.clear();
  Q_EMIT changed();
  co_await QCoro::sleepFor(kProcessingDelay);
  if (!self || account != _account) co_return;

  // An empty validator is treated as rejecting every code; calling an empty std::function would
  // throw.
  const bool valid = _promoValidator && _promoValidator(normalized);
  if (valid) {
    _balanceRub = addClamped(_balanceRub, kPromoCreditRub);
    _promoStatus = PromoStatus::success;
    _promoMessage = kPromoAppliedMessage;
  } else {
    _promoStatus = PromoStatus::error;
    _promoMessage = kPromoInvalidMessage;
  }
  Q_EMIT changed();
}

void SubscriptionService::resetPromo() {
  _promoStatus = PromoStatus::idle;
  _promoMessage.clear();
  Q_EMIT changed();
}

QCoro::Task<> SubscriptionService::applyReferralCode(QString code) {
  co_await _api.applyReferralCode(code);
}

QString SubscriptionService::referralBotLink(const QString& referralCode) const {
  // Built from data and size, so the text need not end in a zero character.
  return QString::fromUtf8(build::kReferralBotUrl.data(), qsizetype(build::kReferralBotUrl.size())) +
         QStringLiteral("?start=ref_") + referralCode;
}

namespace {
// A failed request leaves the local flag as the user set it; the next refresh corrects it.
QCoro::Task<> sendAutoRenew(QCoro::Task<> request) {
  try {
    // This coroutine uses no member of the service, so it can wait for the answer independently of
    // the service's own state.
    co_await std::move(request);
  } catch (const ApiException& e) {
    qCDebug(lcBilling).noquote() << "[setAutoRenew] request failed:" << e.message();
  } catch (const std::exception& e) {
    logFailure("[setAutoRenew]", e);
  }
}
}  // namespace

void SubscriptionService::setAutoRenew(bool value) {
  try {
    // Dropping the returned task does not cancel it: a QCoro coroutine runs on by itself. The
    // catch here covers exceptions thrown while the call is being made; those raised during the
    // request are handled in sendAutoRenew.
    sendAutoRenew(_api.setSubscriptionAutoRenew(value));
  } catch (const std::exception& e) {
    logFailure("[setAutoRenew]", e);
  }
  _autoRenew = value;
  Q_EMIT changed();
}

// QML entry points ----------------------------------------------------------------------------

QCoro::QmlTask SubscriptionService::startRefresh() {
  return _refreshForQml();
}

// The wrapper coroutine takes its text by value, so the copy lives in the coroutine frame; a
// reference to the caller's string could dangle after the first suspension.
QCoro::QmlTask SubscriptionService::startActivate(int gb, int devices, int months, const QString& planId) {
  return _activateForQml(gb, devices, months, planId);
}

QCoro::QmlTask SubscriptionService::startTopUp(double amountRub) {
  // Range and wholeness are settled while the value is still a double, before the conversion to
  // int. NaN, 150.5 and 4294967446, which is 150 modulo 2^32, all end up as 0.
  const bool accepted = std::isfinite(amountRub) && amountRub == std::trunc(amountRub) && amountRub >= kMinTopUpRub &&
                        amountRub <= kMaxTopUpRub;
  // 0 lies outside the range: topUp then reports it like any other refused amount.
  return _topUpForQml(accepted ? int(amountRub) : 0);
}

QCoro::QmlTask SubscriptionService::startRedeemPromo(const QString& code) {
  return _redeemPromoForQml(code);
}

QCoro::QmlTask SubscriptionService::startApplyReferralCode(const QString& code) {
  return _applyReferralCodeForQml(code);
}

QCoro::Task<QVariant> SubscriptionService::_refreshForQml() {
  try {
    co_await refreshFromBackend();
  } catch (const std::exception& e) {
    // Backend failures have already been swallowed by refreshFromBackend, so what arrives here is
    // some other kind of error.
    logFailure("[refreshFromBackend]", e);
  } catch (...) {
    qCWarning(lcBilling).noquote() << "[refreshFromBackend] failed: unknown exception";
  }
  co_return QVariant();
}

// False covers a busy service, a changed account, an exception and a balance that is too low; the
// last of these also sets an error notice.
QCoro::Task<QVariant> SubscriptionService::_activateForQml(int gb, int devices, int months, QString planId) {
  try {
    co_return QVariant(co_await activateConfigured(gb, devices, months, planId));
  } catch (const std::exception& e) {
    logFailure("[activateConfigured]", e);
  } catch (...) {
    qCWarning(lcBilling).noquote() << "[activateConfigured] failed: unknown exception";
  }
  co_return QVariant(false);
}

// The result carries no value; whether the amount was accepted shows in pendingNotice.
QCoro::Task<QVariant> SubscriptionService::_topUpForQml(int amountRub) {
  try {
    co_await topUp(amountRub);
  } catch (const std::exception& e) {
    logFailure("[topUp]", e);
  } catch (...) {
    qCWarning(lcBilling).noquote() << "[topUp] failed: unknown exception";
  }
  co_return QVariant();
}

// The outcome is read from promoStatus and promoMessage, not from the result.
QCoro::Task<QVariant> SubscriptionService::_redeemPromoForQml(QString code) {
  try {
    co_await redeemPromo(code);
  } catch (const std::exception& e) {
    logFailure("[redeemPromo]", e);
  } catch (...) {
    qCWarning(lcBilling).noquote() << "[redeemPromo] failed: unknown exception";
  }
  co_return QVariant();
}

QCoro::Task<QVariant> SubscriptionService::_applyReferralCodeForQml(QString code) {
  // Starts out as a failure with all three keys present, so QML can read them whichever path is
  // taken; `ok` turns true only once the request has completed.
  QVariantMap result{{QStringLiteral("ok"), false},
                     {QStringLiteral("statusCode"), QVariant()},
                     {QStringLiteral("message"), QString()}};
  try {
    co_await applyReferralCode(code);
    result[QStringLiteral("ok")] = true;
  } catch (const ApiException& e) {
    // The status code stays undefined when the exception carries none. Exceptions of other kinds
    // leave the message empty and are only logged.
    result[QStringLiteral("statusCode")] = optionalValue(e.statusCode());
    result[QStringLiteral("message")] = e.message();
  } catch (const std::exception& e) {
    logFailure("[applyReferralCode]", e);
  } catch (...) {
    qCWarning(lcBilling).noquote() << "[applyReferralCode] failed: unknown exception";
  }
  co_return QVariant(result);
}

QVariantMap SubscriptionService::configuredPrice(const QString& planId, int gb, int devices, int months) const {
  // Unlike activation this passes the volume and devices on for fixed plans too, yet the price
  // agrees: those plans have no extras prices, so both fees come out as 0.
  const ConfiguredPrice price = orvex::priceConfigured(planOrPremium(planId), gb, devices, months);
  return {
      {QStringLiteral("dataFeeRub"), price.dataFeeRub}, {QStringLiteral("deviceFeeRub"), price.deviceFeeRub},
      {QStringLiteral("totalRub"), price.totalRub},     {QStringLiteral("fullTotalRub"), price.fullTotalRub},
      {QStringLiteral("perDayRub"), price.perDayRub},   {QStringLiteral("days"), price.days},
  };
}

QVariant SubscriptionService::planIdFor(const QString& planName) const {
  // An empty or unmatched name gives undefined.
  return optionalValue(orvex::planIdForName(planName));
}

// Property readers ----------------------------------------------------------------------------

QVariant SubscriptionService::planNameValue() const {
  return optionalValue(_planName);
}
QVariant SubscriptionService::daysLeftValue() const {
  return optionalValue(_daysLeft);
}
QVariant SubscriptionService::trafficUsedGbValue() const {
  return optionalValue(_trafficUsedGb);
}
QVariant SubscriptionService::trafficLimitGbValue() const {
  return optionalValue(_trafficLimitGb);
}
QVariant SubscriptionService::devicesUsedValue() const {
  return optionalValue(_devicesUsed);
}
QVariant SubscriptionService::devicesLimitValue() const {
  return optionalValue(_devicesLimit);
}
QVariant SubscriptionService::dailyPriceRubValue() const {
  return optionalValue(_dailyPriceRub);
}
QVariant SubscriptionService::expiresAtValue() const {
  return optionalValue(_expiresAt);
}
QVariant SubscriptionService::referralsTotalValue() const {
  return optionalValue(_referralsTotal);
}
QVariant SubscriptionService::referralsConfirmedValue() const {
  return optionalValue(_referralsConfirmed);
}
QVariant SubscriptionService::referralRewardRubValue() const {
  return optionalValue(_referralRewardRub);
}
QVariant SubscriptionService::liveDaysCoveredValue() const {
  return optionalValue(liveDaysCovered());
}

QString SubscriptionService::promoStatusName() const {
  switch (_promoStatus) {
    case PromoStatus::idle: return QStringLiteral("idle");
    case PromoStatus::loading: return QStringLiteral("loading");
    case PromoStatus::success: return QStringLiteral("success");
    case PromoStatus::error: return QStringLiteral("error");
  }
  // Reached only if the status holds a value outside the enumerators.
  return QStringLiteral("idle");
}

QVariant SubscriptionService::pendingNoticeValue() const {
  if (!_pendingNotice) return QVariant();
  return QVariantMap{{QStringLiteral("key"), _pendingNotice->key},
                     {QStringLiteral("args"), _pendingNotice->args},
                     {QStringLiteral("isError"), _pendingNotice->isError}};
}

QVariant SubscriptionService::noticeValue() const {
  return optionalValue(notice());
}

QVariantList SubscriptionService::plansValue() const {
  // Rebuilt on each read. The property is declared CONSTANT, so QML bindings are not told of
  // changes; that holds as long as the catalogue stays fixed.
  QVariantList list;
  for (const OrvexPlan& plan : orvexPlans()) list.append(planToMap(plan));
  return list;
}

}  // namespace orvex

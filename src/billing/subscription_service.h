#pragma once

#include <QCoro/QCoroQmlTask>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <chrono>
#include <optional>

#include "billing/orvex_plan.h"
#include "billing/promo_codes.h"
#include "billing/sub_notice.h"
#include "billing/subscription_service_interface.h"

namespace orvex {

class ApiClient;
class AuthService;

enum class PromoStatus { idle, loading, success, error };

// The account's billing state and every billing action of the client. Top-up, promo redemption
// and activation are carried out on the client alone after a fixed wait; only the profile refresh,
// the auto-renew flag and a friend's referral code reach the backend.
//
// QML reads the properties (optional values are undefined when absent) and calls the start…
// invokables, which return a QmlTask and never let an exception escape.
class SubscriptionService : public QObject, public SubscriptionServiceInterface {
  Q_OBJECT
  Q_PROPERTY(int balanceRub READ balanceRub NOTIFY changed)
  Q_PROPERTY(QVariant planName READ planNameValue NOTIFY changed)
  Q_PROPERTY(QVariant daysLeft READ daysLeftValue NOTIFY changed)
  Q_PROPERTY(QVariant trafficUsedGb READ trafficUsedGbValue NOTIFY changed)
  Q_PROPERTY(QVariant trafficLimitGb READ trafficLimitGbValue NOTIFY changed)
  Q_PROPERTY(QVariant devicesUsed READ devicesUsedValue NOTIFY changed)
  Q_PROPERTY(QVariant devicesLimit READ devicesLimitValue NOTIFY changed)
  Q_PROPERTY(QVariant dailyPriceRub READ dailyPriceRubValue NOTIFY changed)
  Q_PROPERTY(QVariant expiresAt READ expiresAtValue NOTIFY changed)
  Q_PROPERTY(bool autoRenew READ autoRenew NOTIFY changed)
  Q_PROPERTY(QVariant referralsTotal READ referralsTotalValue NOTIFY changed)
  Q_PROPERTY(QVariant referralsConfirmed READ referralsConfirmedValue NOTIFY changed)
  Q_PROPERTY(QVariant referralRewardRub READ referralRewardRubValue NOTIFY changed)
  Q_PROPERTY(int referralEarningsRub READ referralEarningsRub NOTIFY changed)
  Q_PROPERTY(QVariant liveDaysCovered READ liveDaysCoveredValue NOTIFY changed)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)
  // "idle", "loading", "success" or "error".
  Q_PROPERTY(QString promoStatus READ promoStatusName NOTIFY changed)
  Q_PROPERTY(QString promoMessage READ promoMessage NOTIFY changed)
  // {key, args, isError}, for a screen to resolve in its own language; undefined when none.
  Q_PROPERTY(QVariant pendingNotice READ pendingNoticeValue NOTIFY changed)
  // The pending notice in English; undefined when none.
  Q_PROPERTY(QVariant notice READ noticeValue NOTIFY changed)
  // The catalogue as a list of {id, name, priceRub, oldPriceRub, discountPercent, gb, devices,
  // periodDays, description, adjustable}.
  Q_PROPERTY(QVariantList plans READ plansValue CONSTANT)

 public:
  static constexpr std::chrono::milliseconds kProcessingDelay{700};
  static constexpr int kInitialBalanceRub = 2500;
  static constexpr int kMinTopUpRub = 150;
  static constexpr int kMaxTopUpRub = 25000;
  static constexpr int kPromoCreditRub = 100;
  static inline const QString kPromoAppliedMessage = QStringLiteral("Promo applied: +100 ₽ to your balance.");
  static inline const QString kPromoInvalidMessage = QStringLiteral("Invalid or expired promo code.");

  // `api` and `auth` must outlive the service.
  SubscriptionService(ApiClient& api, AuthService& auth, PromoCodeValidator promoValidator = buildPromoCodeValidator(),
                      QObject* parent = nullptr);
  ~SubscriptionService() override;

  int balanceRub() const { return _balanceRub; }
  const std::optional<QString>& planName() const { return _planName; }
  std::optional<int> daysLeft() const { return _daysLeft; }
  std::optional<int> trafficUsedGb() const { return _trafficUsedGb; }
  std::optional<int> trafficLimitGb() const { return _trafficLimitGb; }
  std::optional<int> devicesUsed() const { return _devicesUsed; }
  std::optional<int> devicesLimit() const { return _devicesLimit; }
  std::optional<int> dailyPriceRub() const { return _dailyPriceRub; }
  const std::optional<QDateTime>& expiresAt() const { return _expiresAt; }
  bool autoRenew() const { return _autoRenew; }
  std::optional<int> referralsTotal() const { return _referralsTotal; }
  std::optional<int> referralsConfirmed() const { return _referralsConfirmed; }
  std::optional<int> referralRewardRub() const { return _referralRewardRub; }
  bool busy() const { return _busy; }
  const std::optional<SubNotice>& pendingNotice() const { return _pendingNotice; }
  PromoStatus promoStatus() const { return _promoStatus; }
  const QString& promoMessage() const { return _promoMessage; }

  // The pending notice in English, whatever language the user chose.
  std::optional<QString> notice() const;
  int referralEarningsRub() const;
  // Whole days the balance pays for at the plan's daily price.
  std::optional<int> liveDaysCovered() const;

  static std::optional<QString> planIdForName(const std::optional<QString>& name) { return orvex::planIdForName(name); }
  static ConfiguredPrice priceConfigured(const OrvexPlan& plan, int gb, int devices, int months) {
    return orvex::priceConfigured(plan, gb, devices, months);
  }

  // Swallows backend failures (nothing changes, nobody is notified); anything else propagates.
  QCoro::Task<> refreshFromBackend() override;
  // Back to the state of a fresh start, at sign-out: nothing of one account may show under the
  // next. A refresh or a billing action still waiting when this runs changes nothing afterwards.
  void forgetAccount() override;
  // True when the configuration was paid for from the balance.
  QCoro::Task<bool> activateConfigured(int gb, int devices, int months, QString planId);
  QCoro::Task<> topUp(int amountRub);
  QCoro::Task<> redeemPromo(QString code);
  Q_INVOKABLE void resetPromo();
  // An ApiException from the backend (or the client's own check) reaches the caller unchanged.
  QCoro::Task<> applyReferralCode(QString code);
  Q_INVOKABLE QString referralBotLink(const QString& referralCode) const;
  // Sends the flag without waiting; the local flag changes at once whatever the answer.
  Q_INVOKABLE void setAutoRenew(bool value);

  // QML entry points. Each resolves when the operation has ended and never raises.
  Q_INVOKABLE QCoro::QmlTask startRefresh();
  // Resolves to true when activated.
  Q_INVOKABLE QCoro::QmlTask startActivate(int gb, int devices, int months, const QString& planId);
  // Takes a JS number as it is: an amount outside the accepted range, or not whole, is turned
  // away here rather than wrapped into an int that may land inside it.
  Q_INVOKABLE QCoro::QmlTask startTopUp(double amountRub);
  Q_INVOKABLE QCoro::QmlTask startRedeemPromo(const QString& code);
  // Resolves to {ok: bool, statusCode: int or undefined, message: text}.
  Q_INVOKABLE QCoro::QmlTask startApplyReferralCode(const QString& code);

  // The price rule for QML: {dataFeeRub, deviceFeeRub, totalRub, fullTotalRub, perDayRub, days}.
  // An unknown id prices the Premium tier, as activation does.
  Q_INVOKABLE QVariantMap configuredPrice(const QString& planId, int gb, int devices, int months) const;
  Q_INVOKABLE QVariant planIdFor(const QString& planName) const;

 Q_SIGNALS:
  void changed();

 private:
  QCoro::Task<QVariant> _activateForQml(int gb, int devices, int months, QString planId);
  QCoro::Task<QVariant> _refreshForQml();
  QCoro::Task<QVariant> _topUpForQml(int amountRub);
  QCoro::Task<QVariant> _redeemPromoForQml(QString code);
  QCoro::Task<QVariant> _applyReferralCodeForQml(QString code);

  QVariant planNameValue() const;
  QVariant daysLeftValue() const;
  QVariant trafficUsedGbValue() const;
  QVariant trafficLimitGbValue() const;
  QVariant devicesUsedValue() const;
  QVariant devicesLimitValue() const;
  QVariant dailyPriceRubValue() const;
  QVariant expiresAtValue() const;
  QVariant referralsTotalValue() const;
  QVariant referralsConfirmedValue() const;
  QVariant referralRewardRubValue() const;
  QVariant liveDaysCoveredValue() const;
  QString promoStatusName() const;
  QVariant pendingNoticeValue() const;
  QVariant noticeValue() const;
  QVariantList plansValue() const;

  ApiClient& _api;
  AuthService& _auth;
  PromoCodeValidator _promoValidator;

  int _balanceRub = kInitialBalanceRub;
  std::optional<QString> _planName;
  std::optional<int> _daysLeft;
  std::optional<int> _trafficUsedGb;
  std::optional<int> _trafficLimitGb;
  std::optional<int> _devicesUsed;
  std::optional<int> _devicesLimit;
  std::optional<int> _dailyPriceRub;
  std::optional<QDateTime> _expiresAt;
  bool _autoRenew = false;
  std::optional<int> _referralsTotal;
  std::optional<int> _referralsConfirmed;
  std::optional<int> _referralRewardRub;
  bool _busy = false;
  std::optional<SubNotice> _pendingNotice;
  PromoStatus _promoStatus = PromoStatus::idle;
  QString _promoMessage;
  // Counts forgotten accounts: a wait that began under an earlier one drops its outcome.
  quint64 _account = 0;
};

}  // namespace orvex

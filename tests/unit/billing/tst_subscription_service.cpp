/*
 * Exercises SubscriptionService against the scripted backend and auth fakes. Top-up, promo code
 * and activation are tasks that start at once, wait and then change the state, so many tests start
 * one, look at the state in between and finish it with runTask. The changed signal is counted or
 * sampled to fix how often observers are told and what they see. Further groups cover backend
 * refreshes, forgetting an account, the QML properties and destruction in the middle of a wait.
 * Each test begins with a fresh service and fresh fakes.
 */
#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>
#include <QSignalSpy>
#include <QtTest>

#include <limits>

#include "app/root_state.h"
#include "billing/subscription_service.h"
#include "billing_fakes.h"
#include "build_config.h"
#include "configured_promo_codes.h"
#include "l10n/app_strings.h"
#include "support/await.h"

Q_DECLARE_METATYPE(std::optional<int>)

using namespace orvex;
using namespace orvex::testing;
using namespace std::chrono_literals;

namespace {

// The figures are picked for easy division: 900 at 12 a day covers 75 days, and 3 confirmed
// referrals at 150 earn 450.
AppProfile profileWithPlan() {
  AppProfile profile;
  profile.balanceRub = 900;
  profile.referralsTotal = 7;
  profile.referralsConfirmed = 3;
  profile.referralRewardRub = 150;
  AppPlan plan;
  plan.name = QStringLiteral("Premium");
  plan.daysLeft = 12;
  plan.trafficUsedGb = 40;
  plan.trafficLimitGb = 250;
  plan.devicesUsed = 1;
  plan.devicesLimit = 3;
  plan.dailyPriceRub = 12;
  plan.expiresAt = QDateTime(QDate(2027, 1, 2), QTime(3, 4, 5));
  plan.autoRenew = true;
  profile.plan = plan;
  return profile;
}

// Tasks start at once; blockOn keeps the event loop turning until one has ended.
using orvex::test::runTask;

}  // namespace

class SubscriptionServiceTest : public QObject {
  Q_OBJECT

  FakeBillingApi* api = nullptr;
  FakeAuth* auth = nullptr;
  SubscriptionService* service = nullptr;
  // The codes the injected validator accepts, independent of the list the build was configured
  // with.
  QSet<QString> validCodes{QStringLiteral("ORVEX100")};
  // What the validator was asked, in order. It shows both the normalised form of a code and
  // whether the question was put at all.
  QList<QString> validatorSaw;

 private Q_SLOTS:
  void init() {
    api = new FakeBillingApi;
    auth = new FakeAuth;
    validatorSaw.clear();
    service = new SubscriptionService(*api, *auth, [this](const QString& code) {
      validatorSaw.append(code);
      return validCodes.contains(code);
    });
  }

  void cleanup() {
    // The service refers to both fakes, so it goes first. The pointer may already be null, which
    // delete accepts.
    delete service;
    delete auth;
    delete api;
  }

  void startsWithItsDefaults() {
    // These are the values before a backend answer; forgetting an account has to return to the
    // same ones.
    QCOMPARE(service->balanceRub(), 2500);
    QCOMPARE(service->referralEarningsRub(), 200);
    QVERIFY(!service->planName());
    QVERIFY(!service->liveDaysCovered());
    QVERIFY(!service->notice());
    QVERIFY(!service->busy());
    QCOMPARE(service->promoStatus(), PromoStatus::idle);
    QVERIFY(!service->autoRenew());
  }

  void refreshCopiesProfileAndPlan() {
    api->profile = profileWithPlan;
    QSignalSpy changed(service, &SubscriptionService::changed);
    runTask(service->refreshFromBackend());
    // The whole profile arrives under one signal, so observers never see half of it updated.
    QCOMPARE(changed.size(), 1);
    QCOMPARE(service->balanceRub(), 900);
    QCOMPARE(service->referralsTotal(), std::optional<int>(7));
    QCOMPARE(service->referralsConfirmed(), std::optional<int>(3));
    QCOMPARE(service->referralRewardRub(), std::optional<int>(150));
    QCOMPARE(service->referralEarningsRub(), 450);
    QCOMPARE(service->planName(), std::optional<QString>(QStringLiteral("Premium")));
    QCOMPARE(service->daysLeft(), std::optional<int>(12));
    QCOMPARE(service->trafficUsedGb(), std::optional<int>(40));
    QCOMPARE(service->trafficLimitGb(), std::optional<int>(250));
    QCOMPARE(service->devicesUsed(), std::optional<int>(1));
    QCOMPARE(service->devicesLimit(), std::optional<int>(3));
    QCOMPARE(service->dailyPriceRub(), std::optional<int>(12));
    QCOMPARE(service->expiresAt(), std::optional<QDateTime>(QDateTime(QDate(2027, 1, 2), QTime(3, 4, 5))));
    QVERIFY(service->autoRenew());
    QCOMPARE(service->liveDaysCovered(), std::optional<int>(75));

    // A later profile without a plan keeps the plan figures but replaces the account's.
    api->profile = [] {
      AppProfile bare;
      bare.balanceRub = 100;
      return bare;
    };
    runTask(service->refreshFromBackend());
    QCOMPARE(changed.size(), 2);
    QCOMPARE(service->balanceRub(), 100);
    // The bare profile's 0 replaces the earlier 3, so the earnings fall to 0 as well.
    QCOMPARE(service->referralsConfirmed(), std::optional<int>(0));
    QCOMPARE(service->referralEarningsRub(), 0);
    QCOMPARE(service->planName(), std::optional<QString>(QStringLiteral("Premium")));
    QCOMPARE(service->dailyPriceRub(), std::optional<int>(12));
    QVERIFY(service->autoRenew());
    // The new balance meets the daily price kept from the old plan: 100 / 12 gives 8 whole days.
    QCOMPARE(service->liveDaysCovered(), std::optional<int>(8));
  }

  void refreshFailures() {
    api->profile = profileWithPlan;
    runTask(service->refreshFromBackend());
    QSignalSpy changed(service, &SubscriptionService::changed);

    // A backend failure ends the refresh quietly: no signal, and the figures from the last good
    // answer stay.
    api->profile = []() -> AppProfile { throw ApiException(QStringLiteral("Request timed out."), {}, {}, true); };
    runTask(service->refreshFromBackend());
    QCOMPARE(changed.size(), 0);
    QCOMPARE(service->balanceRub(), 900);
    QCOMPARE(service->planName(), std::optional<QString>(QStringLiteral("Premium")));

    // Only backend failures are swallowed: anything else is a fault the caller must see.
    api->profile = []() -> AppProfile { throw std::runtime_error("decoder bug"); };
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, runTask(service->refreshFromBackend()));
    QCOMPARE(changed.size(), 0);
    QCOMPARE(service->balanceRub(), 900);
  }

  void liveDaysCovered_data() {
    QTest::addColumn<int>("balance");
    QTest::addColumn<std::optional<int>>("dailyPrice");
    QTest::addColumn<std::optional<int>>("expected");
    QTest::newRow("100 at 12 a day") << 100 << std::optional<int>(12) << std::optional<int>(8);
    // A price of 0 gives no answer instead of a division by zero.
    QTest::newRow("daily price 0") << 100 << std::optional<int>(0) << std::optional<int>();
    QTest::newRow("no daily price") << 100 << std::optional<int>() << std::optional<int>();
    // Less than one day's money is a known answer of 0 days, unlike the rows above, where the
    // answer is absent.
    QTest::newRow("balance below one day") << 11 << std::optional<int>(12) << std::optional<int>(0);
  }

  void liveDaysCovered() {
    QFETCH(int, balance);
    QFETCH(std::optional<int>, dailyPrice);
    QFETCH(std::optional<int>, expected);
    api->profile = [=] {
      AppProfile profile;
      profile.balanceRub = balance;
      profile.plan = AppPlan{};
      profile.plan->dailyPriceRub = dailyPrice;
      return profile;
    };
    runTask(service->refreshFromBackend());
    QCOMPARE(service->liveDaysCovered(), expected);
  }

  // Both limits are inclusive, so each is tested together with its neighbour outside the range.
  void topUpRange_data() {
    QTest::addColumn<int>("amount");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("149") << 149 << false;
    QTest::newRow("150") << 150 << true;
    QTest::newRow("25000") << 25000 << true;
    QTest::newRow("25001") << 25001 << false;
    QTest::newRow("0 (empty field)") << 0 << false;
    QTest::newRow("negative") << -500 << false;
  }

  void topUpRange() {
    QFETCH(int, amount);
    QFETCH(bool, accepted);
    QList<bool> busySeen;
    // Samples busy at the moment observers are told, which shows the order of flag and signal and
    // not just the final state.
    connect(service, &SubscriptionService::changed, this, [&] { busySeen.append(service->busy()); });

    runTask(service->topUp(amount));

    QVERIFY(service->pendingNotice());
    const SubNotice& notice = *service->pendingNotice();
    if (accepted) {
      QCOMPARE(service->balanceRub(), 2500 + amount);
      QCOMPARE(notice, (SubNotice{QStringLiteral("sub.notice.toppedUp"), {amount}, false}));
      // An accepted top-up reports its start and its end.
      QCOMPARE(busySeen, (QList<bool>{true, false}));
    } else {
      QCOMPARE(service->balanceRub(), 2500);
      QCOMPARE(notice, (SubNotice{QStringLiteral("sub.notice.topUpRange"), {150, 25000}, true}));
      // A refused amount never begins to wait, so there is one signal, for the notice, and busy
      // stays false throughout.
      QCOMPARE(busySeen, (QList<bool>{false}));
    }
    QVERIFY(!service->busy());
  }

  // Backend figures as the readers accept them, at the ends of int: what the client adds to or
  // makes of them stops there.
  void figuresAtTheExtremesStopThere_data() {
    QTest::addColumn<int>("balance");
    QTest::addColumn<int>("confirmed");
    QTest::addColumn<int>("reward");
    QTest::addColumn<int>("balanceAfterTopUpAndPromo");
    QTest::addColumn<int>("earnings");
    constexpr int most = std::numeric_limits<int>::max();
    constexpr int least = std::numeric_limits<int>::min();
    // Adding 1000 and then 100 to the largest int stays there, and so does the product of the two
    // largest values.
    QTest::newRow("largest balance and counts") << most << most << most << most << most;
    // 65536 * 65536 is 2^32, beyond int, so the earnings stop at the maximum. The balance has room
    // for 150 and receives 1100.
    QTest::newRow("just under the top") << most - 150 << 65536 << 65536 << most << most;
    // A negative reward runs into the lower limit, while the balance has room upwards and simply
    // gains 1100.
    QTest::newRow("least balance, negative reward") << least << most << least << least + 1100 << least;
    // The usual case for comparison: 900 + 1000 + 100 = 2000 and 3 * 150 = 450.
    QTest::newRow("ordinary figures") << 900 << 3 << 150 << 2000 << 450;
  }

  void figuresAtTheExtremesStopThere() {
    QFETCH(int, balance);
    QFETCH(int, confirmed);
    QFETCH(int, reward);
    api->profile = [=] {
      AppProfile profile;
      profile.balanceRub = balance;
      profile.referralsConfirmed = confirmed;
      profile.referralRewardRub = reward;
      return profile;
    };
    runTask(service->refreshFromBackend());
    // Checked before the two credits, since it rests on the refreshed profile alone.
    QTEST(service->referralEarningsRub(), "earnings");
    runTask(service->topUp(1000));
    runTask(service->redeemPromo(QStringLiteral("ORVEX100")));
    QCOMPARE(service->promoStatus(), PromoStatus::success);
    QTEST(service->balanceRub(), "balanceAfterTopUpAndPromo");
  }

  // Signing out leaves nothing of the account: the next one starts as on a fresh start.
  void forgetAccountLeavesNothingOfIt() {
    api->profile = profileWithPlan;
    runTask(service->refreshFromBackend());
    // Both operations are refused: the amount is below the minimum and the code is unknown. They
    // leave a notice and a promo error behind for forgetAccount to remove, without touching the
    // balance.
    runTask(service->topUp(100));
    runTask(service->redeemPromo(QStringLiteral("nope")));
    QVERIFY(service->planName());
    QVERIFY(service->pendingNotice());
    QSignalSpy changed(service, &SubscriptionService::changed);

    service->forgetAccount();
    // All fields are reset under a single signal.
    QCOMPARE(changed.size(), 1);
    QCOMPARE(service->balanceRub(), 2500);
    QCOMPARE(service->referralEarningsRub(), 200);
    QVERIFY(!service->referralsTotal());
    QVERIFY(!service->referralsConfirmed());
    QVERIFY(!service->referralRewardRub());
    QVERIFY(!service->planName());
    QVERIFY(!service->daysLeft());
    QVERIFY(!service->trafficUsedGb());
    QVERIFY(!service->trafficLimitGb());
    QVERIFY(!service->devicesUsed());
    QVERIFY(!service->devicesLimit());
    QVERIFY(!service->dailyPriceRub());
    QVERIFY(!service->expiresAt());
    QVERIFY(!service->autoRenew());
    QVERIFY(!service->liveDaysCovered());
    QVERIFY(!service->pendingNotice());
    QCOMPARE(service->promoStatus(), PromoStatus::idle);
    QVERIFY(service->promoMessage().isEmpty());
    QVERIFY(!service->busy());
    // The value seen by QML must be reset as well as the one seen by C++.
    QVERIFY(service->property("planName").isNull());
    QCOMPARE(service->property("balanceRub").toInt(), 2500);

    // The next account's profile without a plan shows no plan.
    api->profile = [] {
      AppProfile bare;
      bare.balanceRub = 0;
      return bare;
    };
    runTask(service->refreshFromBackend());
    QVERIFY(!service->planName());
    QCOMPARE(service->balanceRub(), 0);
  }

  // What was under way for the account that signed out lands nowhere: not in the next one's
  // balance, not as its notice.
  void waitsOfAForgottenAccountChangeNothing_data() {
    QTest::addColumn<QString>("operation");
    QTest::newRow("profile refresh") << QStringLiteral("refresh");
    QTest::newRow("top-up") << QStringLiteral("topUp");
    QTest::newRow("promo code") << QStringLiteral("promo");
    QTest::newRow("activation") << QStringLiteral("activate");
  }
  void waitsOfAForgottenAccountChangeNothing() {
    QFETCH(QString, operation);
    api->profile = profileWithPlan;
    // Slows the profile refresh only; the other operations wait on their own.
    api->profileDelay = 100ms;
    // The lambda is a temporary that is gone after this statement, so a coroutine reading captures
    // later would read freed memory. Service and operation are passed by value instead and live in
    // the coroutine's own frame.
    QCoro::Task<> pending = [](SubscriptionService* s, QString op) -> QCoro::Task<> {
      if (op == u"refresh") co_await s->refreshFromBackend();
      if (op == u"topUp") co_await s->topUp(500);
      if (op == u"promo") co_await s->redeemPromo(QStringLiteral("orvex100"));
      if (op == u"activate") co_await s->activateConfigured(250, 1, 1, QStringLiteral("premium"));
    }(service, operation);
    // Lets the operation get under way without finishing: 20 ms against the 100 ms of the profile
    // request.
    QTest::qWait(20);
    service->forgetAccount();
    // Attached after forgetAccount, so its own signal is not counted and a late signal from the
    // old operation would be.
    QSignalSpy changed(service, &SubscriptionService::changed);
    runTask(std::move(pending));
    QCOMPARE(service->balanceRub(), 2500);
    QVERIFY(!service->planName());
    QVERIFY(!service->referralsTotal());
    QVERIFY(!service->pendingNotice());
    QCOMPARE(service->promoStatus(), PromoStatus::idle);
    QVERIFY(!service->busy());
    QCOMPARE(changed.size(), 0);
  }

  void topUpTwiceAddsOnlyTheFirst() {
    runTask(service->topUp(100));  // leaves the range notice behind
    // Runs up to its wait and returns, which leaves the service busy for the checks that follow.
    auto first = service->topUp(300);
    QVERIFY(service->busy());
    QCOMPARE(service->balanceRub(), 2500);  // credited only after the wait
    // The earlier notice stays visible while the top-up waits.
    QCOMPARE(service->pendingNotice()->key, QStringLiteral("sub.notice.topUpRange"));
    QSignalSpy changed(service, &SubscriptionService::changed);
    // A second top-up during the wait is dropped without a signal or a notice; it is not queued.
    runTask(service->topUp(500));
    QCOMPARE(changed.size(), 0);
    runTask(std::move(first));
    // 2500 + 300; the 500 was never credited.
    QCOMPARE(service->balanceRub(), 2800);
    QCOMPARE(service->pendingNotice()->args, (QVariantList{300}));
  }

  void refreshDuringTopUpKeepsBoth() {
    // The top-up adds to the balance found after its wait, not to the one it started with. The
    // refresh sets 1000 in between, so the end is 1000 + 200 and not 2500 + 200.
    auto topUp = service->topUp(200);
    api->profile = [] {
      AppProfile profile;
      profile.balanceRub = 1000;
      return profile;
    };
    runTask(service->refreshFromBackend());
    QCOMPARE(service->balanceRub(), 1000);
    runTask(std::move(topUp));
    QCOMPARE(service->balanceRub(), 1200);
  }

  void activationPaysFromBalance() {
    api->profile = [] {
      AppProfile profile;
      profile.balanceRub = 5000;
      return profile;
    };
    runTask(service->refreshFromBackend());
    QList<bool> busySeen;
    QList<bool> noticeSeen;
    // Both lists grow on the same signal, so equal positions describe the same moment.
    connect(service, &SubscriptionService::changed, this, [&] {
      busySeen.append(service->busy());
      noticeSeen.append(service->pendingNotice().has_value());
    });
    runTask(service->topUp(100));  // a notice for activation to clear

    const bool activated = runTask(service->activateConfigured(500, 3, 3, QStringLiteral("premium")));
    QVERIFY(activated);
    // 4269 is the price of 500 GB and 3 devices over 3 months, leaving 731.
    QCOMPARE(service->balanceRub(), 5000 - 4269);
    // A paid activation asks the auth service for the profile once.
    QCOMPARE(auth->refreshCalls, 1);
    QCOMPARE(*service->pendingNotice(),
             (SubNotice{QStringLiteral("sub.notice.activated"), {QStringLiteral("Premium")}, false}));
    // range notice; start (busy, notice cleared); outcome.
    QCOMPARE(busySeen, (QList<bool>{false, true, false}));
    QCOMPARE(noticeSeen, (QList<bool>{true, false, true}));
  }

  void activationShortOfFunds() {
    QSignalSpy changed(service, &SubscriptionService::changed);
    // The configuration costs 2990 against a balance of 2500.
    const bool activated = runTask(service->activateConfigured(1000, 10, 1, QStringLiteral("corporate")));
    QVERIFY(!activated);
    QCOMPARE(service->balanceRub(), 2500);
    QCOMPARE(auth->refreshCalls, 0);
    // One signal for the start and one for the refusal: the shortage is reported after the wait,
    // through the same steps as a success.
    QCOMPARE(changed.size(), 2);
    QCOMPARE(*service->pendingNotice(),
             (SubNotice{QStringLiteral("sub.notice.insufficientActivate"), {QStringLiteral("Corporate")}, true}));
    QVERIFY(!service->busy());
  }

  void activationPricesWhatIsSold_data() {
    QTest::addColumn<QString>("planId");
    QTest::addColumn<int>("gb");
    QTest::addColumn<int>("devices");
    QTest::addColumn<int>("months");
    QTest::addColumn<int>("charged");
    QTest::addColumn<QString>("name");
    // The choices are dropped for plans without extras, leaving 150 * 2 = 300.
    QTest::newRow("lite ignores chosen volume and devices") << "lite" << 900 << 7 << 2 << 300 << "Lite";
    QTest::newRow("standard ignores them too") << "standard" << 900 << 7 << 1 << 250 << "Standard";
    QTest::newRow("unknown id falls back to premium") << "gold" << 250 << 1 << 1 << 350 << "Premium";
    // 1000 GB above the included volume cost 2890, and with the base price of 350 that makes 3240,
    // the whole balance. An equal amount is enough.
    QTest::newRow("balance exactly the total") << "premium" << 1250 << 1 << 1 << 350 + 2890 << "Premium";
  }

  void activationPricesWhatIsSold() {
    QFETCH(QString, planId);
    QFETCH(int, gb);
    QFETCH(int, devices);
    QFETCH(int, months);
    QFETCH(int, charged);
    QFETCH(QString, name);
    api->profile = [] {
      AppProfile profile;
      profile.balanceRub = 3240;
      return profile;
    };
    runTask(service->refreshFromBackend());
    // The task's own result is checked too: true means the plan was paid for.
    QVERIFY(runTask(service->activateConfigured(gb, devices, months, planId)));
    QCOMPARE(service->balanceRub(), 3240 - charged);
    QCOMPARE(service->pendingNotice()->args, (QVariantList{name}));
  }

  void busyGuardsActivationAndTopUp() {
    auto first = service->activateConfigured(250, 1, 1, QStringLiteral("premium"));
    QVERIFY(service->busy());
    QCOMPARE(service->balanceRub(), 2500);  // charged only after the wait
    QSignalSpy changed(service, &SubscriptionService::changed);
    // While one activation waits, another returns false and a top-up does nothing, both without a
    // signal. Only the first is charged: 2500 - 350 = 2150.
    QVERIFY(!runTask(service->activateConfigured(250, 1, 1, QStringLiteral("premium"))));
    runTask(service->topUp(1000));
    QCOMPARE(changed.size(), 0);
    QVERIFY(runTask(std::move(first)));
    QCOMPARE(service->balanceRub(), 2150);
    QCOMPARE(auth->refreshCalls, 1);
  }

  void activationOutcomeSurvivesAFailingRefresh() {
    // The payment is already made when the profile refresh throws, so the failure must neither
    // undo the result nor leave the service busy.
    auth->refreshThrows = true;
    QVERIFY(runTask(service->activateConfigured(250, 1, 1, QStringLiteral("premium"))));
    QCOMPARE(service->balanceRub(), 2150);
    QCOMPARE(service->pendingNotice()->key, QStringLiteral("sub.notice.activated"));
    QVERIFY(!service->busy());
  }

  void promoRedemption_data() {
    QTest::addColumn<QString>("typed");
    // The code as the validator should receive it, which may differ from what was typed.
    QTest::addColumn<QString>("checked");
    QTest::addColumn<bool>("valid");
    QTest::newRow("valid") << "ORVEX100"
                           << "ORVEX100" << true;
    QTest::newRow("trimmed and upper-cased") << "  orvex100\t"
                                             << "ORVEX100" << true;
    QTest::newRow("invalid") << "orvex"
                             << "ORVEX" << false;
  }

  void promoRedemption() {
    QFETCH(QString, typed);
    QFETCH(QString, checked);
    QFETCH(bool, valid);
    auto redeem = service->redeemPromo(typed);
    QCOMPARE(service->promoStatus(), PromoStatus::loading);
    QCOMPARE(service->promoMessage(), QString());
    QVERIFY(validatorSaw.isEmpty());  // decided only after the wait
    runTask(std::move(redeem));
    // Asked exactly once, with the trimmed and upper-cased code.
    QCOMPARE(validatorSaw, (QList<QString>{checked}));
    if (valid) {
      QCOMPARE(service->promoStatus(), PromoStatus::success);
      QCOMPARE(service->promoMessage(), QStringLiteral("Promo applied: +100 ₽ to your balance."));
      QCOMPARE(service->balanceRub(), 2600);
    } else {
      QCOMPARE(service->promoStatus(), PromoStatus::error);
      QCOMPARE(service->promoMessage(), QStringLiteral("Invalid or expired promo code."));
      QCOMPARE(service->balanceRub(), 2500);
    }
    // Promo results are told through their own status and message; the general notice stays free
    // for top-ups and activations.
    QVERIFY(!service->pendingNotice());

    // Returns to idle from success and from error alike.
    service->resetPromo();
    QCOMPARE(service->promoStatus(), PromoStatus::idle);
    QCOMPARE(service->promoMessage(), QString());
  }

  void promoGuards() {
    QSignalSpy changed(service, &SubscriptionService::changed);
    // Nothing is left after trimming, so the call ends without entering the loading state.
    runTask(service->redeemPromo(QStringLiteral("   ")));
    QCOMPARE(changed.size(), 0);
    QCOMPARE(service->promoStatus(), PromoStatus::idle);

    auto first = service->redeemPromo(QStringLiteral("ORVEX100"));
    // Dropped because the first redemption is still loading. The single signal belongs to that
    // first one, and the bonus is credited once.
    runTask(service->redeemPromo(QStringLiteral("ORVEX100")));
    QCOMPARE(changed.size(), 1);
    runTask(std::move(first));
    QCOMPARE(validatorSaw.size(), 1);
    QCOMPARE(service->balanceRub(), 2600);

    // A new redemption may start from success; the build's own list decides in production.
    runTask(service->redeemPromo(QStringLiteral("other")));
    QCOMPARE(service->promoStatus(), PromoStatus::error);
  }

  void promoOverlapsTopUp() {
    auto topUp = service->topUp(500);
    // The promo code has its own guard and does not look at busy, so it may run beside a top-up.
    // Both credits arrive: 2500 + 500 + 100.
    auto promo = service->redeemPromo(QStringLiteral("orvex100"));
    QVERIFY(service->busy());
    QCOMPARE(service->promoStatus(), PromoStatus::loading);
    runTask(std::move(topUp));
    runTask(std::move(promo));
    QCOMPARE(service->balanceRub(), 3100);
  }

  void defaultValidatorUsesTheBuildList() {
    // The test command configures codes (ORVEX100;WELCOME); each is accepted as typed in lower
    // case, and a code outside the list is refused.
    const QStringList configured = QString::fromUtf8(ORVEX_CONFIGURED_PROMO_CODES).split(u';', Qt::SkipEmptyParts);
    // Built without a validator argument, so the service falls back to the configured list.
    SubscriptionService plain(*api, *auth);
    runTask(plain.redeemPromo(QStringLiteral("NOTACODE")));
    QCOMPARE(plain.promoStatus(), PromoStatus::error);
    // A loop over no codes would pass without trying one, so the test reports itself as skipped
    // instead.
    if (configured.isEmpty())
      QSKIP("This build was configured without promo codes (ORVEX_PROMO_CODES): no code to accept.");
    for (const QString& code : configured) {
      // A new service for each code, so that no status or balance carries over from the one
      // before.
      SubscriptionService fresh(*api, *auth);
      runTask(fresh.redeemPromo(code.trimmed().toLower()));
      QVERIFY2(fresh.promoStatus() == PromoStatus::success, qPrintable(code));
    }
  }

  void noticeResolvesInEnglish_data() {
    QTest::addColumn<int>("amount");
    QTest::addColumn<QString>("english");
    // One amount below the minimum and one within the range produce the two notices, with two
    // numbers and one number filled in.
    QTest::newRow("range") << 10 << QStringLiteral("Amount must be 150–25000 ₽.");
    QTest::newRow("topped up") << 1500 << QStringLiteral("Balance topped up by 1500 ₽.");
  }

  void noticeResolvesInEnglish() {
    QFETCH(int, amount);
    QFETCH(QString, english);
    runTask(service->topUp(amount));
    const SubNotice notice = *service->pendingNotice();
    // The service knows nothing of the chosen language: `notice` is always the English table's.
    QCOMPARE(service->notice(), std::optional<QString>(appStringsText(AppLanguage::en, notice.key, notice.args)));
    QCOMPARE(service->property("notice").toString(), *service->notice());
    // The text must differ from its key, so that a bare key shown to the user would fail here.
    QVERIFY2(appStringsText(AppLanguage::en, notice.key, notice.args) != notice.key, qPrintable(notice.key));
    QCOMPARE(*service->notice(), english);
    // The Russian text has to differ, otherwise the comparisons above would not tell the languages
    // apart.
    QVERIFY(appStringsText(AppLanguage::ru, notice.key, notice.args) != english);
  }

  void referralCode() {
    runTask(service->applyReferralCode(QStringLiteral("123456")));
    QCOMPARE(api->referralCodes, (QList<QString>{QStringLiteral("123456")}));

    QSignalSpy changed(service, &SubscriptionService::changed);
    // Unlike a refresh, a referral failure is not swallowed: the caller gets the exception with
    // its message and status code.
    api->referralOutcome = [](const QString&) {
      throw ApiException(QStringLiteral("Enter the digits-only referral code."), 422);
    };
    try {
      runTask(service->applyReferralCode(QStringLiteral("12a")));
      // Reached only if the call returned normally.
      QFAIL("the refusal must reach the caller");
    } catch (const ApiException& e) {
      QCOMPARE(e.message(), QStringLiteral("Enter the digits-only referral code."));
      QCOMPARE(e.statusCode(), std::optional<int>(422));
    }
    api->referralOutcome = [](const QString&) {
      throw ApiException(QStringLiteral("Already applied"), 409, QStringLiteral("Already applied"));
    };
    QVERIFY_THROWS_EXCEPTION(ApiException, runTask(service->applyReferralCode(QStringLiteral("42"))));
    // Neither success nor refusal of a code touches the service's own state.
    QCOMPARE(changed.size(), 0);
    QCOMPARE(service->balanceRub(), 2500);
  }

  void referralBotLink() {
    // The link is passed with its explicit size, so the conversion does not rely on a terminating
    // zero.
    const QString bot = QString::fromUtf8(build::kReferralBotUrl.data(), qsizetype(build::kReferralBotUrl.size()));
    QVERIFY(!bot.isEmpty());
    QCOMPARE(service->referralBotLink(QStringLiteral("ORVEX")), bot + QStringLiteral("?start=ref_ORVEX"));
  }

  void autoRenewDoesNotWait() {
    api->autoRenewDelay = 50ms;
    api->autoRenewOutcome = [](bool) { throw ApiException(QStringLiteral("Network error.")); };
    QSignalSpy changed(service, &SubscriptionService::changed);
    service->setAutoRenew(true);
    // The new value and its signal come straight from the call, while the backend request is still
    // waiting out its 50 ms.
    QCOMPARE(changed.size(), 1);
    QVERIFY(service->autoRenew());
    QCOMPARE(api->autoRenewValues, (QList<bool>{true}));
    QCOMPARE(api->autoRenewFinished, 0);  // the request is still out

    // The fake counts a request before throwing, so this waits for the failure itself to have
    // happened.
    QTRY_COMPARE(api->autoRenewFinished, 1);
    QVERIFY(service->autoRenew());  // the failure is ignored
    QCOMPARE(changed.size(), 1);

    // The next refresh that carries a plan decides.
    api->profile = [] {
      AppProfile profile;
      // A default plan has auto-renewal off, so the backend's answer overrides the choice made
      // locally.
      profile.plan = AppPlan{};
      return profile;
    };
    runTask(service->refreshFromBackend());
    QVERIFY(!service->autoRenew());
  }

  void qmlPropertiesFollowTheState() {
    // An empty optional becomes an invalid QVariant, which QML reads as undefined.
    QVERIFY(!service->property("planName").isValid());
    QVERIFY(!service->property("pendingNotice").isValid());
    QCOMPARE(service->property("promoStatus").toString(), QStringLiteral("idle"));
    api->profile = profileWithPlan;
    runTask(service->refreshFromBackend());
    // Below the minimum, so it leaves the range notice to read back as a map.
    runTask(service->topUp(1));
    QCOMPARE(service->property("planName").toString(), QStringLiteral("Premium"));
    QCOMPARE(service->property("liveDaysCovered").toInt(), 75);
    const QVariantMap notice = service->property("pendingNotice").toMap();
    QCOMPARE(notice.value(QStringLiteral("key")).toString(), QStringLiteral("sub.notice.topUpRange"));
    QCOMPARE(notice.value(QStringLiteral("args")).toList(), (QVariantList{150, 25000}));
    QVERIFY(notice.value(QStringLiteral("isError")).toBool());
    const QVariantList plans = service->property("plans").toList();
    QCOMPARE(plans.size(), 4);
    QCOMPARE(plans[2].toMap().value(QStringLiteral("oldPriceRub")).toInt(), 470);
    // A plan without an old price has no usable entry for it, so QML can test for its presence.
    QVERIFY(!plans[0].toMap().value(QStringLiteral("oldPriceRub")).isValid());
    const QVariantMap price = service->configuredPrice(QStringLiteral("premium"), 500, 3, 3);
    QCOMPARE(price.value(QStringLiteral("totalRub")).toInt(), 4269);
    QCOMPARE(price.value(QStringLiteral("days")).toInt(), 90);
  }

  // The root state drives the service through its interface on every resume and every hour.
  void rootStateRefreshesOnResume() {
    // Runs without a VPN service and without settings; a resume must cope with both being null.
    VuzevAvoAppState root(auth, nullptr, nullptr, service);
    // The unreachable return gives the lambda its AppProfile return type, which a throw alone
    // would not.
    api->profile = [] {
      throw ApiException(QStringLiteral("Network error. Check your connection."));
      return AppProfile{};
    };
    root.didChangeAppLifecycleState(AppLifecycleState::resumed);
    // The resume only starts the refresh, so the count is awaited while the event loop runs.
    QTRY_COMPARE(api->profileCalls, 1);
    QCOMPARE(service->balanceRub(), 2500);

    api->profile = profileWithPlan;
    root.didChangeAppLifecycleState(AppLifecycleState::resumed);
    // The failed refresh before must not stop this one from going through.
    QTRY_COMPARE(service->balanceRub(), 900);
    QCOMPARE(auth->refreshCalls, 2);
  }

  void destroyedWhileWaiting() {
    auto topUp = service->topUp(500);
    auto promo = service->redeemPromo(QStringLiteral("ORVEX100"));
    auto activation = service->activateConfigured(250, 1, 1, QStringLiteral("premium"));
    // Three operations are waiting at this point. They have to notice that the service is gone and
    // end without touching it.
    delete service;
    // Keeps cleanup from deleting the service a second time.
    service = nullptr;
    runTask(std::move(topUp));
    runTask(std::move(promo));
    runTask(std::move(activation));
    // The promo task ended before asking the validator, so nothing was decided for a service that
    // no longer exists.
    QVERIFY(validatorSaw.isEmpty());
  }
};

QTEST_GUILESS_MAIN(SubscriptionServiceTest)
#include "tst_subscription_service.moc"

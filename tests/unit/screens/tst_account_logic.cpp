// The rules of the account screens: the plan configurator, the balance entry, the referral form
// and the devices list.
#include <QtTest>

#include <limits>

#include <stdexcept>

#include "api/api_exception.h"
#include "billing/subscription_service.h"
#include "screens/account/devices_logic.h"
#include "screens/balance/balance_logic.h"
#include "screens/bonuses/bonuses_logic.h"
#include "screens/bonuses/bonuses_model.h"
#include "screens/subscription/subscription_logic.h"
#include "support/await.h"
#include "support/signed_in_auth.h"
#include "unit/billing/billing_fakes.h"

using namespace orvex;
using namespace orvex::subscription;

// Table cells are stored as metatype values, so the optional types are declared here for addColumn
// and QFETCH. An empty optional in a cell stands for something absent, such as no parameter, no
// signed-in user or no HTTP status.
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<int>)

namespace {

// Sets the plan name alone and leaves each other field at its AppUser default. The planCardFacts
// rows expect "1 of 5" devices although neither this helper nor the test sets a device figure, so
// a change to those defaults can show up there.
AppUser userWithPlan(const QString& planName) {
  AppUser user;
  user.planName = planName;
  return user;
}

}  // namespace

// Qt Test calls each private slot by itself; a slot named like another with _data added fills the
// table, and its partner then runs once for each row. Every test builds its own fakes, service and
// model on the stack, so no state passes from one test to the next. The fakes are declared before
// the objects that refer to them and are therefore destroyed after them.
class AccountLogicTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // The sources are tried in order: a parameter that is a plan id, then the plan name of the user,
  // then "lite". The first row gives both a valid parameter and a Premium user to show that the
  // parameter wins.
  void initialTier_data() {
    QTest::addColumn<std::optional<QString>>("parameter");
    QTest::addColumn<std::optional<QString>>("userPlan");  // none: signed out
    QTest::addColumn<QString>("expected");
    const std::optional<QString> none;
    QTest::newRow("parameter names a tier")
        << std::optional<QString>("corporate") << std::optional<QString>("Premium") << "corporate";
    // "gold" is no plan id, so the choice passes to the user's plan. "Premium Max" still gives
    // "premium", so the user's plan name need not equal the tier's name, while the parameter in
    // the next row must match an id exactly, case included.
    QTest::newRow("parameter names none: the user's plan")
        << std::optional<QString>("gold") << std::optional<QString>("Premium Max") << "premium";
    QTest::newRow("parameter in capitals is no id") << std::optional<QString>("PREMIUM") << none << "lite";
    QTest::newRow("no parameter, unknown plan") << none << std::optional<QString>("Family") << "lite";
    QTest::newRow("signed out") << none << none << "lite";
  }
  void initialTier() {
    QFETCH(std::optional<QString>, parameter);
    QFETCH(std::optional<QString>, userPlan);
    QFETCH(QString, expected);
    // An empty userPlan cell becomes no user at all, not a user with an empty plan name.
    const std::optional<AppUser> user = userPlan ? std::optional<AppUser>(userWithPlan(*userPlan)) : std::nullopt;
    QCOMPARE(initialPlanId(parameter, user), expected);
  }

  // The slider kind travels as an int and is cast back in the test, which spares the enum a
  // metatype declaration. The maximum is part of each row because the snap threshold is derived
  // from it.
  void sliderPositions_data() {
    QTest::addColumn<int>("slider");
    QTest::addColumn<double>("position");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("stored");
    // A tie moves away from zero: 302.5 gives 303, where rounding to the nearest even number would
    // give 302.
    QTest::newRow("data rounds half away from zero") << int(Slider::data) << 302.5 << 1000 << 303;
    // The snap threshold is 1000 - 50 = 950 and the comparison is strict, so a position of exactly
    // 950 keeps its value. In the corporate row the threshold is 4000 - 50 = 3950, and 3960 lies
    // above it.
    QTest::newRow("data just under the snap") << int(Slider::data) << 950.0 << 1000 << 950;
    QTest::newRow("data above maximum - 50 snaps up") << int(Slider::data) << 950.6 << 1000 << 1000;
    QTest::newRow("corporate data snaps") << int(Slider::data) << 3960.0 << 4000 << 4000;
    // 9.5 lies within 50 of the maximum 10, as every device position does, yet it reaches 10 only
    // by rounding. The next row proves it: 9.49 stays at 9, where a snap would have made it 10.
    QTest::newRow("devices do not snap") << int(Slider::devices) << 9.5 << 10 << 10;
    QTest::newRow("devices round down") << int(Slider::devices) << 9.49 << 10 << 9;
    QTest::newRow("months") << int(Slider::months) << 11.6 << 12 << 12;
    // Converting NaN to an int is undefined in C++, so the value has to be caught before the
    // conversion; the agreed result is 0.
    QTest::newRow("not a number") << int(Slider::months) << qQNaN() << 12 << 0;
  }
  void sliderPositions() {
    QFETCH(int, slider);
    QFETCH(double, position);
    QFETCH(int, maximum);
    QFETCH(int, stored);
    QCOMPARE(sliderValue(Slider(slider), position, maximum), stored);
  }

  void dataSliderSteps() {
    // One division is 50 GB: (1000 - 250) / 50 = 15, and for the corporate range (4000 - 1000) /
    // 50 = 60.
    QCOMPARE(dataDivisions(250, 1000), 15);
    QCOMPARE(dataDivisions(1000, 4000), 60);
    // The lookup result is dereferenced unchecked, so the ids used in these tests must stay in the
    // plan catalogue. Corporate starts at its ten included devices, and standard offers no choice
    // of devices.
    QCOMPARE(deviceRange(*orvexPlanById(QStringLiteral("corporate"))).minimum, 10);
    QCOMPARE(deviceRange(*orvexPlanById(QStringLiteral("standard"))).adjustable, false);
  }

  void summaryLines_data() {
    QTest::addColumn<QString>("plan");
    QTest::addColumn<int>("gb");
    QTest::addColumn<int>("devices");
    QTest::addColumn<int>("months");
    QTest::addColumn<QStringList>("lines");  // configuration, total, data fee, device fee, per day, full, discount
    // A month counts as 30 days: 350 / 30 = 11.67, shown as 12. The discount compares the total
    // with the full price: (470 - 350) / 470 = 25.5%, shown as -26%.
    QTest::newRow("premium, no extras")
        << "premium" << 250 << 1 << 1
        << QStringList{
               "Configuration: 250 GB, 1 device, 1 month", "350 ₽", "", "", "≈ 12 ₽ per day", "470 ₽", "-26%"};
    // 150 ₽ for 12 months makes 1800, and 1800 / 360 days = 5 a day. With no higher full price,
    // both the full total and the discount stay absent.
    QTest::newRow("lite for a year")
        << "lite" << 30 << 1 << 12
        << QStringList{"Configuration: 30 GB, 1 device, 12 months", "1800 ₽", "", "", "≈ 5 ₽ per day", "", ""};
    // The total is 3 × 350 = 1050 for the plan, plus 2169 for data and 1050 for two extra devices,
    // 4269 in all. The full price adds the same fees to 3 × 470, giving 4629, so the discount
    // shrinks to 360 / 4629 = 7.8%, shown as -8%. The daily figure is 4269 / 90 = 47.4.
    QTest::newRow("premium with extras") << "premium" << 500 << 3 << 3
                                         << QStringList{"Configuration: 500 GB, 3 devices, 3 months",
                                                        "4269 ₽",
                                                        "Data fee +250 GB|+2169 ₽",
                                                        "Device fee ×2|+1050 ₽",
                                                        "≈ 47 ₽ per day",
                                                        "4629 ₽",
                                                        "-8%"};
    QTest::newRow("corporate, included devices")
        << "corporate" << 1000 << 10 << 1
        << QStringList{
               "Configuration: 1000 GB, 10 devices, 1 month", "2990 ₽", "", "", "≈ 100 ₽ per day", "", ""};
    // Ten devices are included, so only the eleventh is charged, at 110 ₽ a month: 2 × 2990 + 2 ×
    // 110 = 6200. Over 60 days that is 103.3 a day.
    QTest::newRow("corporate, one device more") << "corporate" << 1000 << 11 << 2
                                                << QStringList{"Configuration: 1000 GB, 11 devices, 2 months",
                                                               "6200 ₽",
                                                               "",
                                                               "Device fee ×1|+220 ₽",
                                                               "≈ 103 ₽ per day",
                                                               "",
                                                               ""};
    // Eleven devices beyond the included ten cost 11 × 110 = 1210, and 2990 + 1210 = 4200, or 140
    // a day over 30 days.
    QTest::newRow("twenty-one devices take the singular") << "corporate" << 1000 << 21 << 1
                                                          << QStringList{"Configuration: 1000 GB, 21 device, 1 month",
                                                                         "4200 ₽",
                                                                         "",
                                                                         "Device fee ×11|+1210 ₽",
                                                                         "≈ 140 ₽ per day",
                                                                         "",
                                                                         ""};
  }
  void summaryLines() {
    QFETCH(QString, plan);
    QFETCH(int, gb);
    QFETCH(int, devices);
    QFETCH(int, months);
    QFETCH(QStringList, lines);
    const Summary s = summary(*orvexPlanById(plan), gb, devices, months, AppStrings(AppLanguage::en));
    // Joins a fee's label and value into one cell. An absent label gives an empty string, whereas
    // a label without its value still leaves "label|", so a half-filled fee line cannot pass for
    // an absent one.
    const auto pair = [](const std::optional<QString>& a, const std::optional<QString>& b) {
      return a ? *a + QLatin1Char('|') + b.value_or(QString()) : QString();
    };
    // The order must match the one noted at the "lines" column. Flattening to strings lets one
    // comparison cover the whole summary, at the price that an absent full total or discount looks
    // the same as an empty one.
    const QStringList actual{s.configuration,
                             s.total,
                             pair(s.dataFeeLabel, s.dataFeeValue),
                             pair(s.deviceFeeLabel, s.deviceFeeValue),
                             s.perDay,
                             s.fullTotal.value_or(QString()),
                             s.discount.value_or(QString())};
    QCOMPARE(actual, lines);
  }

  void summaryInRussian() {
    const Summary s = summary(*orvexPlanById(QStringLiteral("corporate")), 1000, 11, 1, AppStrings(AppLanguage::ru));
    // Eleven ends in 1 but takes the genitive plural "устройств" in Russian, so a rule that looks
    // at the last digit alone would fail here. The single month takes the nominative "месяц".
    QCOMPARE(s.configuration, QStringLiteral("Конфигурация: 1000 ГБ, 11 устройств, 1 месяц"));
  }

  void planCardFacts_data() {
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<QString>("planName");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QStringList>("facts");  // title, traffic, devices, cost
    // With nobody signed in the cost is that of the selected tier. In the next row the user's own
    // plan sets it instead: 350 for Premium although lite is selected. "Family" matches no tier,
    // so the cost falls back to the selected corporate plan while the title still shows the user's
    // plan name.
    QTest::newRow("signed out") << false << ""
                                << "standard" << QStringList{"NO ACTIVE PLAN", "0 GB", "0 of 0", "250 ₽/month"};
    QTest::newRow("premium user on another tier")
        << true << "Premium"
        << "lite" << QStringList{"PREMIUM", "0 GB", "1 of 5", "350 ₽/month"};
    QTest::newRow("unknown plan costs the selected tier")
        << true << "Family"
        << "corporate" << QStringList{"FAMILY", "0 GB", "1 of 5", "2990 ₽/month"};
  }
  void planCardFacts() {
    QFETCH(bool, signedIn);
    QFETCH(QString, planName);
    QFETCH(QString, selected);
    QFETCH(QStringList, facts);
    std::optional<AppUser> user;
    if (signedIn) {
      user = userWithPlan(planName);
      // Used beyond the limit leaves nothing, never a negative figure.
      user->trafficUsedGb = 120;
      user->trafficLimitGb = 100;
    }
    const PlanCard card = planCard(user, selected, AppStrings(AppLanguage::en));
    // The extra parentheses keep the commas of the braced list from being read as separators
    // between macro arguments.
    QCOMPARE((QStringList{card.title, card.traffic, card.devices, card.cost}), facts);
  }

  // Traffic figures as the readers accept them, at the ends of int.
  void trafficLeftAtTheExtremes_data() {
    QTest::addColumn<int>("used");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QString>("left");
    // These rows guard the subtraction of use from limit, which does not fit an int at the
    // extremes. Signed overflow is undefined in C++, so the calculation has to avoid it rather
    // than correct the result afterwards.
    constexpr int most = std::numeric_limits<int>::max();
    constexpr int least = std::numeric_limits<int>::min();
    // 2147483647 - (-5) exceeds the int range by 5. The figure shown stops at the limit, so
    // negative use never adds traffic.
    QTest::newRow("largest limit, negative use") << -5 << most << "2147483647 GB";
    QTest::newRow("largest limit, least use") << least << most << "2147483647 GB";
    // The true difference is -4294967295, which would come out as 1 if it wrapped at 32 bits; the
    // row expects 0 GB instead.
    QTest::newRow("least limit, largest use") << most << least << "0 GB";
    QTest::newRow("both largest") << most << most << "0 GB";
  }
  void trafficLeftAtTheExtremes() {
    QFETCH(int, used);
    QFETCH(int, limit);
    std::optional<AppUser> user = userWithPlan(QStringLiteral("Premium"));
    user->trafficUsedGb = used;
    user->trafficLimitGb = limit;
    // QTEST compares with the "left" column directly, which is why that column has no QFETCH
    // above.
    QTEST(planCard(user, QStringLiteral("premium"), AppStrings(AppLanguage::en)).traffic, "left");
  }

  void typedAmounts_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("amount");
    // Plain ASCII digits, with optional spaces around them, are the one accepted form. Other input
    // gives 0, which lies below the smallest top-up of 150 and so cannot pass the range check as a
    // payment.
    QTest::newRow("empty") << "" << 0.0;
    QTest::newRow("spaces around") << " 500 " << 500.0;
    QTest::newRow("highest accepted") << "25000" << 25000.0;
    // 4294967446 is 2^32 + 150. Narrowed to 32 bits it would become 150, a valid top-up, so the
    // amount stays a double until the range has been checked.
    QTest::newRow("beyond an int, kept") << "4294967446" << 4294967446.0;
    QTest::newRow("sign") << "-150" << 0.0;
    QTest::newRow("decimal") << "150.5" << 0.0;
    // A general number parser would read this as 1000 and accept the sign and the decimal point
    // above as well; the field takes none of these forms.
    QTest::newRow("exponent") << "1e3" << 0.0;
    QTest::newRow("letters") << "abc" << 0.0;
    QTest::newRow("other digits") << QString::fromUtf8("١٥٠") << 0.0;
  }
  void typedAmounts() {
    QFETCH(QString, text);
    QFETCH(double, amount);
    QCOMPARE(balance::amountFromText(text), amount);
  }

  // The typed text through to the service, as the top-up button hands it on.
  void typedAmountBeyondAnIntIsRefused() {
    testing::FakeBillingApi api;
    testing::FakeAuth auth;
    SubscriptionService service(api, auth);
    // The slot is called by name through the meta-object, so a renamed slot or a changed parameter
    // type shows up when the test runs, not when it compiles. Caller and service share a thread,
    // so the call has returned before the checks below.
    QMetaObject::invokeMethod(&service, "startTopUp",
                              Q_ARG(double, balance::amountFromText(QStringLiteral("4294967446"))));
    // An unchanged balance and an idle service show that the amount was turned away at once and
    // not left as a pending payment.
    QCOMPARE(service.balanceRub(), SubscriptionService::kInitialBalanceRub);
    QVERIFY(!service.busy());
    QCOMPARE(service.pendingNotice()->key, QStringLiteral("sub.notice.topUpRange"));
  }

  // The screen's outcome figures follow the service: a refused top-up leaves an error notice, a
  // refused promo a result that is no success, and the reset clears it.
  void balanceOutcomesFollowTheService() {
    testing::FakeBillingApi api;
    testing::FakeAuth auth;
    SubscriptionService service(api, auth);
    BalanceModel model(&service);
    QCOMPARE(model.presetAmounts(), (QList<int>{150, 300, 500, 1000}));
    QVERIFY(!model.noticeShown());
    QCOMPARE(model.notice(), QString());
    QVERIFY(!model.promoShown());
    // The spy is attached after the first reads, so it counts only what the refused top-up
    // announces.
    QSignalSpy outcome(&model, &BalanceModel::outcomeChanged);

    // 100 is a well-formed amount but lies below the minimum of 150, so the refusal comes from the
    // range check and not from the parser.
    QMetaObject::invokeMethod(&service, "startTopUp", Q_ARG(double, model.amountFromText(QStringLiteral("100"))));
    QVERIFY(model.noticeShown());
    QVERIFY(model.noticeIsError());
    QCOMPARE(model.notice(), QString::fromUtf8("Amount must be 150–25000 ₽."));
    QVERIFY(!model.busy());
    QCOMPARE(outcome.size(), 1);

    // runTask drives the coroutine to its end, so the loading flag can be checked straight
    // afterwards.
    test::runTask(service.redeemPromo(QStringLiteral("NOPE")));
    QVERIFY(model.promoShown());
    QVERIFY(!model.promoLoading());
    QVERIFY(!model.promoSucceeded());
    QCOMPARE(model.promoMessage(), service.promoMessage());
    // Needed beside the comparison above, which two empty messages would also satisfy.
    QVERIFY(!model.promoMessage().isEmpty());

    service.resetPromo();
    QVERIFY(!model.promoShown());
  }

  void shownCodes_data() {
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<std::optional<QString>>("code");
    QTest::addColumn<QString>("shown");
    QTest::newRow("signed out") << false << std::optional<QString>() << "ORVEX";
    QTest::newRow("no code") << true << std::optional<QString>() << "ORVEX";
    // Trimming comes before the test for emptiness, so a code of spaces counts as none and the
    // placeholder is shown.
    QTest::newRow("blank code") << true << std::optional<QString>("  ") << "ORVEX";
    QTest::newRow("lower case, padded") << true << std::optional<QString>(" ab12 ") << "AB12";
  }
  void shownCodes() {
    QFETCH(bool, signedIn);
    QFETCH(std::optional<QString>, code);
    QFETCH(QString, shown);
    std::optional<AppUser> user;
    if (signedIn) {
      // The optional must hold a user before its field is assigned; writing through an empty one
      // is undefined.
      user = AppUser{};
      user->referralCode = code;
    }
    QCOMPARE(bonuses::shownCode(user), shown);
  }

  // The screen's figures follow the account and the backend's counters, with the sample figures
  // until the backend has answered.
  void bonusesModelFollowsTheAccount() {
    testing::FakeBillingApi api;
    test::SteeredAuth auth;
    SubscriptionService service(api, auth);
    BonusesModel model(&auth, &service);
    QSignalSpy codeMoved(&model, &BonusesModel::codeChanged);
    QSignalSpy figuresMoved(&model, &BonusesModel::figuresChanged);

    QCOMPARE(model.code(), QStringLiteral("ORVEX"));
    QVERIFY(model.inviteLink().endsWith(QStringLiteral("?start=ref_ORVEX")));
    // No backend answer has arrived yet, so these are the sample figures: 4 invited, 2 active and
    // 200 ₽ earned.
    QCOMPARE(model.totalReferrals(), QStringLiteral("4"));
    QCOMPARE(model.activeReferrals(), QStringLiteral("2"));
    QCOMPARE(model.earnings(), QStringLiteral("200 \u20BD"));

    AppUser user;
    user.referralCode = QStringLiteral(" ab12 ");
    auth.setUser(user);
    QCOMPARE(codeMoved.size(), 1);
    QCOMPARE(model.code(), QStringLiteral("AB12"));
    QCOMPARE(model.inviteLink(), service.referralBotLink(QStringLiteral("AB12")));

    // The fake calls this function for its profile, so it has to be set before the refresh that
    // reads it.
    api.profile = [] {
      AppProfile profile;
      profile.referralsTotal = 7;
      profile.referralsConfirmed = 3;
      profile.referralRewardRub = 150;
      return profile;
    };
    test::runTask(service.refreshFromBackend());
    // Three counters change, but the model announces them with a single signal.
    QCOMPARE(figuresMoved.size(), 1);
    QCOMPARE(model.totalReferrals(), QStringLiteral("7"));
    QCOMPARE(model.activeReferrals(), QStringLiteral("3"));
    // Earnings are derived as confirmed referrals times the reward, 3 × 150 = 450; the four
    // unconfirmed ones add nothing.
    QCOMPARE(model.earnings(), QStringLiteral("450 \u20BD"));
    // Still the one signal from setUser: new counters alone must not announce a change of code.
    QCOMPARE(codeMoved.size(), 1);
  }

  void applyMessages_data() {
    QTest::addColumn<std::optional<int>>("status");
    QTest::addColumn<QString>("key");
    QTest::newRow("400") << std::optional<int>(400) << "bonus.apply.own";
    QTest::newRow("404") << std::optional<int>(404) << "bonus.apply.notFound";
    QTest::newRow("409") << std::optional<int>(409) << "bonus.apply.already";
    QTest::newRow("422") << std::optional<int>(422) << "bonus.apply.invalid";
    QTest::newRow("429") << std::optional<int>(429) << "bonus.apply.rateLimited";
    // A status without a message of its own shares the general error key with a failure that
    // carries no status at all.
    QTest::newRow("500") << std::optional<int>(500) << "bonus.apply.error";
    QTest::newRow("no status") << std::optional<int>() << "bonus.apply.error";
  }
  void applyMessages() {
    QFETCH(std::optional<int>, status);
    QFETCH(QString, key);
    QCOMPARE(bonuses::applyResultKey(false, status), key);
  }

  void applyFormFollowsTheAnswer() {
    testing::FakeBillingApi api;
    testing::FakeAuth auth;
    SubscriptionService service(api, auth);
    ReferralApplyForm form;
    form.setService(&service);
    QSignalSpy applied(&form, &ReferralApplyForm::applied);

    // The fake refuses this one code with a 409 and lets any other pass, so the same setup serves
    // the refused and the accepted attempt.
    api.referralOutcome = [](const QString& code) {
      if (code == u"100077") throw ApiException(QStringLiteral("Conflict"), 409);
    };
    auto refused = form.applyCode(QStringLiteral(" 100077 "));
    test::runTask(std::move(refused));
    // One entry, without the spaces, shows that the code was trimmed before it was sent and that
    // the request went out once.
    QCOMPARE(api.referralCodes, QList<QString>{QStringLiteral("100077")});
    QCOMPARE(form.resultKey(), QStringLiteral("bonus.apply.already"));
    QVERIFY(form.resultIsError());
    QVERIFY(!form.busy());
    QCOMPARE(applied.size(), 0);

    test::runTask(form.applyCode(QStringLiteral("100042")));
    // A later success replaces the earlier error, so the form can be used again after a refusal
    // without being reset.
    QCOMPARE(form.resultKey(), QStringLiteral("bonus.apply.success"));
    QVERIFY(!form.resultIsError());
    QCOMPARE(applied.size(), 1);

    // A failure that is not the backend's clears busy and still reaches the caller.
    api.referralOutcome = [](const QString&) { throw std::runtime_error("broken"); };
    // The flag proves that the exception left the task. Without it the test would also pass if the
    // form swallowed the error.
    bool raised = false;
    try {
      test::runTask(form.applyCode(QStringLiteral("1")));
    } catch (const std::runtime_error&) {
      raised = true;
    }
    QVERIFY(raised);
    QVERIFY(!form.busy());
  }

  void slotRowsForUsedDevices_data() {
    QTest::addColumn<int>("used");
    QTest::addColumn<int>("rows");
    QTest::newRow("none") << 0 << 0;
    QTest::newRow("negative") << -3 << 0;
    QTest::newRow("more than the limit") << 7 << 7;
    // The bound keeps an implausible figure from creating two thousand million rows. It limits the
    // rows alone: used() still reports the figure as received, as it does for -3.
    QTest::newRow("absurd figure is bounded") << 2000000000 << devices::kMaxSlotRows;
  }
  void slotRowsForUsedDevices() {
    QFETCH(int, used);
    QFETCH(int, rows);
    test::SteeredAuth auth;
    DevicesModel model(&auth);
    AppUser user;
    user.devicesUsed = used;
    auth.setUser(user);
    QCOMPARE(model.rowCount(), rows);
    QCOMPARE(model.used(), used);
    if (rows > 0) {
      // Slots are numbered from 1, so the last row carries the row count itself.
      QCOMPARE(model.data(model.index(0), DevicesModel::SlotRole).toInt(), 1);
      QCOMPARE(model.data(model.index(rows - 1), DevicesModel::SlotRole).toInt(), rows);
    }
  }

  // The list follows the account: a sign-in fills it, a new figure grows or shrinks it, a
  // sign-out empties it, and the figures read 0 of 0 again.
  void devicesFollowTheAccount() {
    test::SteeredAuth auth;
    DevicesModel model(&auth);
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(model.limit(), 0);
    QSignalSpy figures(&model, &DevicesModel::figuresChanged);

    AppUser user;
    user.devicesUsed = 3;
    user.devicesLimit = 5;
    auth.setUser(user);
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(model.used(), 3);
    QCOMPARE(model.limit(), 5);
    // Used and limit changed together and are announced once.
    QCOMPARE(figures.size(), 1);

    user.devicesUsed = 1;
    auth.setUser(user);
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.data(model.index(0), DevicesModel::SlotRole).toInt(), 1);
    // After the shrink from three rows to one, row 1 is out of range and must give an invalid
    // value, not the data of a removed slot.
    QVERIFY(!model.data(model.index(1), DevicesModel::SlotRole).isValid());

    auth.setUser(user);  // the same figures again tell nothing
    // One signal came from the sign-in and one from the change from 3 to 1; the repeated user adds
    // none.
    QCOMPARE(figures.size(), 2);

    auth.setUser(std::nullopt);
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(model.used(), 0);
    QCOMPARE(model.limit(), 0);
    QCOMPARE(figures.size(), 3);
  }
};

// Runs on a QCoreApplication, so no display is needed. The moc include has to follow the class,
// because a Q_OBJECT class defined in a .cpp file needs its generated code in the same translation
// unit.
QTEST_GUILESS_MAIN(AccountLogicTest)
#include "tst_account_logic.moc"

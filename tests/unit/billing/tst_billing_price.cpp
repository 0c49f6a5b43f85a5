/*
 * Pins down the plan catalogue, the price calculation, the matching of plan names and the promo
 * code list. These are plain functions of their input, so no service object is created and most
 * tests are tables of rows. The expected prices are worked out by hand, and a change to a tariff,
 * a rounding rule or a limit shows up in the row that covers it.
 */
#include <QtTest>

#include "billing/orvex_plan.h"
#include "billing/promo_codes.h"
#include "billing/subscription_service.h"

// Lets QtTest carry these types as table columns.
Q_DECLARE_METATYPE(orvex::OrvexPlan)
Q_DECLARE_METATYPE(orvex::ConfiguredPrice)
Q_DECLARE_METATYPE(std::optional<QString>)

using namespace orvex;

class BillingPriceTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void catalogueIsFixed() {
    const QList<OrvexPlan>& plans = orvexPlans();
    // Order counts as well as content: other code and tests index this list, and name matching
    // prefers the earlier plan.
    QCOMPARE(plans.size(), 4);
    QCOMPARE(plans[0].id, QStringLiteral("lite"));
    QCOMPARE(plans[1].id, QStringLiteral("standard"));
    QCOMPARE(plans[2].id, QStringLiteral("premium"));
    QCOMPARE(plans[3].id, QStringLiteral("corporate"));

    const OrvexPlan& premium = plans[2];
    QCOMPARE(premium.name, QStringLiteral("Premium"));
    QCOMPARE(premium.priceRub, 350);
    QCOMPARE(premium.oldPriceRub, std::optional<int>(470));
    // The discount follows from the two prices: (470 - 350) / 470 is 25.5 percent, rounded to 26.
    QCOMPARE(premium.discountPercent, std::optional<int>(26));
    QCOMPARE(premium.gb, 250);
    QCOMPARE(premium.devices, 1);
    QCOMPARE(plans[3].priceRub, 2990);
    QCOMPARE(plans[3].gb, 1000);
    QCOMPARE(plans[3].devices, 10);
    QVERIFY(!plans[0].oldPriceRub && !plans[1].oldPriceRub && !plans[3].oldPriceRub);

    QVERIFY(!orvexPlanIsAdjustable(plans[0]));
    QVERIFY(!orvexPlanIsAdjustable(plans[1]));
    QVERIFY(orvexPlanIsAdjustable(plans[2]));
    QVERIFY(orvexPlanIsAdjustable(plans[3]));

    QCOMPARE(dataStepGb(QStringLiteral("premium")), 100);
    QCOMPARE(dataStepPriceRub(QStringLiteral("corporate")), 900);
    QCOMPARE(extraDevicePriceRub(QStringLiteral("corporate")), 110);
    // Plans that cannot be adjusted answer 0 for steps and extra devices instead of failing.
    QCOMPARE(dataStepGb(QStringLiteral("lite")), 0);
    QCOMPARE(extraDevicePriceRub(QStringLiteral("standard")), 0);
  }

  void priceRule_data() {
    QTest::addColumn<OrvexPlan>("plan");
    QTest::addColumn<int>("gb");
    QTest::addColumn<int>("devices");
    QTest::addColumn<int>("months");
    QTest::addColumn<ConfiguredPrice>("expected");

    // Dereferences the lookup directly, so only ids from the catalogue may be passed.
    const auto plan = [](const char* id) { return *orvexPlanById(QString::fromLatin1(id)); };
    // dataFee, deviceFee, total, fullTotal, perDay, days
    QTest::newRow("lite as sold") << plan("lite") << 30 << 1 << 1 << ConfiguredPrice{0, 0, 150, 0, 5, 30};
    QTest::newRow("premium without extras")
        << plan("premium") << 250 << 1 << 1 << ConfiguredPrice{0, 0, 350, 470, 12, 30};
    // 250 GB above the included 250 at 289 per 100 GB give 722.5, hence 723; two extra devices add
    // 350. The total is (350 + 723 + 350) * 3 = 4269, the full total uses 470 in place of 350 and
    // gives 4629, and 4269 / 90 days rounds to 47.
    QTest::newRow("premium 500 GB 3 devices 3 months (722.5 rounds up)")
        << plan("premium") << 500 << 3 << 3 << ConfiguredPrice{723, 350, 4269, 4629, 47, 90};
    // 50 extra GB cost 90 and one extra device 110, so (2990 + 90 + 110) * 2 = 6380. The full
    // total is 0 because this plan has no old price.
    QTest::newRow("corporate 1050 GB 11 devices 2 months")
        << plan("corporate") << 1050 << 11 << 2 << ConfiguredPrice{90, 110, 6380, 0, 106, 60};
    // One GB at 2.89 rounds to 3; charging a whole step would have added 289.
    QTest::newRow("fee is per GB, not per whole step")
        << plan("premium") << 251 << 1 << 1 << ConfiguredPrice{3, 0, 353, 473, 12, 30};
    QTest::newRow("corporate one extra GB: 1.8 rounds to 2")
        << plan("corporate") << 1001 << 10 << 1 << ConfiguredPrice{2, 0, 2992, 0, 100, 30};
    // Amounts below what the plan includes are clamped to no extra and never lower the price.
    QTest::newRow("fewer GB and devices than included cost nothing")
        << plan("premium") << 100 << 0 << 1 << ConfiguredPrice{0, 0, 350, 470, 12, 30};
    QTest::newRow("exactly the included devices cost nothing")
        << plan("corporate") << 1000 << 10 << 1 << ConfiguredPrice{0, 0, 2990, 0, 100, 30};
    // Volume and devices are ignored here: 150 * 2 = 300, over 60 days.
    QTest::newRow("extras tables do not apply to lite")
        << plan("lite") << 500 << 5 << 2 << ConfiguredPrice{0, 0, 300, 0, 5, 60};
    QTest::newRow("twelve months of standard")
        << plan("standard") << 100 << 1 << 12 << ConfiguredPrice{0, 0, 3000, 0, 8, 360};

    // Built by hand because no catalogue price gives an exact half: 45 / 30 is 1.5.
    OrvexPlan halfPerDay{QStringLiteral("custom"), QStringLiteral("Custom"), 45};
    QTest::newRow("per day 1.5 rounds half away from zero")
        << halfPerDay << 0 << 0 << 1 << ConfiguredPrice{0, 0, 45, 0, 2, 30};
    OrvexPlan cheap{QStringLiteral("custom"), QStringLiteral("Custom"), 10};
    // 10 / 30 would round to 0 and is lifted to 1.
    QTest::newRow("per day never below 1") << cheap << 0 << 0 << 1 << ConfiguredPrice{0, 0, 10, 0, 1, 30};
    // No days means nothing to divide by; the totals are 0 and the daily price keeps its minimum
    // of 1.
    QTest::newRow("zero months stays defined") << plan("premium") << 250 << 1 << 0 << ConfiguredPrice{0, 0, 0, 0, 1, 0};
  }

  void priceRule() {
    QFETCH(OrvexPlan, plan);
    QFETCH(int, gb);
    QFETCH(int, devices);
    QFETCH(int, months);
    QFETCH(ConfiguredPrice, expected);
    const ConfiguredPrice got = SubscriptionService::priceConfigured(plan, gb, devices, months);
    QCOMPARE(got.dataFeeRub, expected.dataFeeRub);
    QCOMPARE(got.deviceFeeRub, expected.deviceFeeRub);
    QCOMPARE(got.totalRub, expected.totalRub);
    QCOMPARE(got.fullTotalRub, expected.fullTotalRub);
    QCOMPARE(got.perDayRub, expected.perDayRub);
    QCOMPARE(got.days, expected.days);
  }

  void extremeInputsSaturate() {
    const ConfiguredPrice price =
        priceConfigured(*orvexPlanById(QStringLiteral("premium")), std::numeric_limits<int>::max(),
                        std::numeric_limits<int>::max(), std::numeric_limits<int>::max());
    // Fees and months at the top of int would overflow when multiplied, so the total stops at the
    // largest int instead of wrapping to a negative price.
    QCOMPARE(price.totalRub, std::numeric_limits<int>::max());
    QVERIFY(price.perDayRub >= 1);
  }

  void planIdForName_data() {
    QTest::addColumn<std::optional<QString>>("name");
    QTest::addColumn<std::optional<QString>>("expected");
    const auto some = [](const char* text) { return std::optional<QString>(QString::fromUtf8(text)); };
    QTest::newRow("none") << std::optional<QString>() << std::optional<QString>();
    QTest::newRow("empty") << some("") << std::optional<QString>();
    QTest::newRow("unknown") << some("Gold Unlimited") << std::optional<QString>();
    // The plan's word only has to occur somewhere in the name, in whatever case.
    QTest::newRow("corporate any case") << some("cOrPoRaTe Team") << some("corporate");
    QTest::newRow("upper case standard") << some("STANDARD monthly") << some("standard");
    // Both words occur in the name; lite stands earlier in the catalogue and is chosen.
    QTest::newRow("catalogue order wins") << some("Premium Lite") << some("lite");
    QTest::newRow("plain premium") << some("Premium") << some("premium");
  }

  void planIdForName() {
    QFETCH(std::optional<QString>, name);
    QFETCH(std::optional<QString>, expected);
    QCOMPARE(SubscriptionService::planIdForName(name), expected);
  }

  void promoCodeList_data() {
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("valid");
    QTest::newRow("empty list accepts nothing") << ""
                                                << "ORVEX" << false;
    QTest::newRow("listed code") << "ORVEX100;WELCOME"
                                 << "WELCOME" << true;
    // Blanks around entries are dropped, letters are upper-cased and the empty entry between the
    // two semicolons is skipped.
    QTest::newRow("list entries are normalised") << " orvex100 ;; welcome "
                                                 << "ORVEX100" << true;
    // A code must match a whole entry; the beginning of one is not enough.
    QTest::newRow("unlisted code") << "ORVEX100"
                                   << "ORVEX10" << false;
  }

  void promoCodeList() {
    QFETCH(QString, list);
    QFETCH(QString, code);
    QFETCH(bool, valid);
    // The bytes need a name of their own: the string_view passed below does not own them, and they
    // must live until the validator has answered.
    const QByteArray utf8 = list.toUtf8();
    QCOMPARE(promoCodeListValidator(std::string_view(utf8.constData(), size_t(utf8.size())))(code), valid);
  }
};

QTEST_GUILESS_MAIN(BillingPriceTest)
#include "tst_billing_price.moc"

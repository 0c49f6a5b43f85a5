// The account screens (plan configurator, balance, bonuses, devices) over the real subscription
// and VPN services with a fake backend, driven through what a user taps and reads.
// With ORVEX_ACCOUNT_SHOTS=<dir> it also writes screenshots.
#include <QClipboard>
#include <QCoro/QCoroQml>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickView>
#include <QtTest>

#include <memory>

#include "api/api_client.h"
#include "api/api_exception.h"
#include "app/qml_services.h"
#include "billing/billing_qml.h"
#include "router/app_router.h"
#include "screens/profile/account_actions.h"
#include "screens/profile/profile_logic.h"
#include "support/signed_in_auth.h"
#include "support/vpn_test_support.h"
#include "unit/billing/billing_fakes.h"
#include "vpn/vpn_service.h"

Q_IMPORT_QML_PLUGIN(OrvexPlugin)

using namespace orvex;
using test::SteeredAuth;
using namespace orvex::testing;

namespace {

// Two of five device slots are taken, which slotsAndConfigSheet reads back as "2 of 5 slots in
// use".
AppUser premiumUser() {
  AppUser user;
  user.displayName = QStringLiteral("Demo");
  user.isActive = true;
  user.planName = QStringLiteral("Premium");
  user.trafficUsedGb = 12;
  user.trafficLimitGb = 100;
  user.devicesUsed = 2;
  user.devicesLimit = 5;
  // Spaces and lower case are deliberate input: codeLinkAndCopy expects the screen to show
  // "100042AB" and to end the invite link with it.
  user.referralCode = QStringLiteral(" 100042ab ");
  return user;
}

const QString kScreens = QStringLiteral("qrc:/qt/qml/Orvex/ui/screens/");

// A token source with nothing to give, for clients that need no session.
QCoro::Task<std::optional<QString>> withoutToken() {
  co_return std::nullopt;
}

}  // namespace

// A test calls build() for a fresh set of fakes, services, engine and window, then acts through
// click() and type() and reads through find() and textOf(). cleanup() takes the set apart after
// it, so nothing but the process-wide clipboard carries over.
class AccountScreensTest : public QObject {
  Q_OBJECT

  std::unique_ptr<test::FakeVpnApi> vpnApi;
  std::unique_ptr<test::FakeVpnEngine> engine;
  std::unique_ptr<test::TestSettings> settings;
  std::unique_ptr<VpnService> vpn;
  std::unique_ptr<FakeBillingApi> billingApi;
  std::unique_ptr<SteeredAuth> auth;
  std::unique_ptr<SubscriptionService> subscription;
  std::unique_ptr<AppRouter> router;
  // What the next build() provides to the screens.
  AccountClientFactory accountClients;
  QString versionLine;
  std::unique_ptr<QQmlEngine> engineQml;
  std::unique_ptr<QQuickView> view;

  // Depth-first search by object name. isVisible() is false under a hidden parent too, so a null
  // result means absent or hidden, and the `!find(...)` checks accept either. An item that is
  // merely scrolled out of the window still counts as found.
  static QQuickItem* findItem(QQuickItem* item, const QString& name) {
    if (item->objectName() == name && item->isVisible()) return item;
    for (QQuickItem* child : item->childItems())
      if (QQuickItem* found = findItem(child, name)) return found;
    return nullptr;
  }
  // Starts at the window's content item, above the screen's root object, so items placed beside
  // the root are found as well.
  QQuickItem* find(const QString& name) const { return findItem(view->contentItem(), name); }
  // A missing item yields a marker with its name instead of an empty string, so a comparison
  // cannot pass by absence and the failure says what was looked for.
  QString textOf(const QString& name) const {
    QQuickItem* item = find(name);
    return item ? item->property("text").toString() : QStringLiteral("<missing %1>").arg(name);
  }
  // Sends a real mouse click at half the item's height and at xFraction of its width: 0.5 is the
  // middle, 0.995 the far end of a slider yet still inside the item. The point has to lie within
  // the window to reach the item, which is why the long screens are built taller.
  void click(const QString& name, qreal xFraction = 0.5) {
    QQuickItem* item = find(name);
    QVERIFY2(item, qPrintable("no " + name));
    const QPointF at = item->mapToScene(QPointF(item->width() * xFraction, item->height() / 2));
    QTest::mouseClick(view.get(), Qt::LeftButton, Qt::NoModifier, at.toPoint());
  }
  // Focuses the field with a click, empties it and then sends one key event per character, so the
  // screen reacts as it does to a user's typing. toLatin1() turns characters outside Latin-1 into
  // 0, so the text has to stay within that set.
  void type(const QString& name, const QString& text) {
    QQuickItem* field = find(name);
    QVERIFY2(field, qPrintable("no " + name));
    click(name);
    QQuickItem* input = field->property("input").value<QQuickItem*>();
    QVERIFY(input);
    // Emptying first makes a second type() on the same field replace the text: "409" followed by
    // "100077" gives "100077", not "409100077".
    input->setProperty("text", QString());
    for (const QChar c : text) QTest::keyClick(view.get(), c.toLatin1());
  }

  // Creates things in order of dependence: the fakes, the services that take them by reference,
  // the QML engine with the services attached, and last the window with the screen. Whatever the
  // screen needs at its creation has to be passed in or set on the fixture before the call; the
  // fakes can be steered afterwards.
  void build(const QString& screen, const std::optional<AppUser>& user, const QVariantMap& properties = {},
             int height = 932) {
    vpnApi = std::make_unique<test::FakeVpnApi>();
    vpnApi->config = test::sampleVpnConfig();
    engine = std::make_unique<test::FakeVpnEngine>();
    settings = std::make_unique<test::TestSettings>();
    vpn = std::make_unique<VpnService>(*vpnApi, *settings->settings, *engine);
    billingApi = std::make_unique<FakeBillingApi>();
    // The screens' own refreshes find the backend away unless a test says otherwise.
    billingApi->profile = []() -> AppProfile { throw ApiException(QStringLiteral("Network error.")); };
    auth = std::make_unique<SteeredAuth>();
    // The user is set before the subscription service, the router and the screen exist, so their
    // first look at the session already finds this user, or none.
    auth->setUser(user);
    // The list holds the code in upper case, while promoResultAndItsReset types it in lower case
    // and expects it to be accepted.
    subscription = std::make_unique<SubscriptionService>(*billingApi, *auth, promoCodeListValidator("ORVEX100"));
    router = std::make_unique<AppRouter>(auth.get());
    engineQml = std::make_unique<QQmlEngine>();
    engineQml->addImportPath(QStringLiteral("qrc:/qt/qml"));
    QmlServices services;
    services.publish<SettingsService>(settings->settings.get());
    services.publish<AuthService>(auth.get());
    services.publish<VpnService>(vpn.get());
    services.publish<SubscriptionService>(subscription.get());
    services.publish<AppRouter>(router.get());
    // An empty factory is not provided at all; the tests that send no account requests leave it
    // unset.
    if (accountClients) services.provide(accountClients);
    services.provide(VersionLine{versionLine});
    // Has to come before setSource(), which creates the screen and evaluates its bindings.
    services.attachTo(*engineQml);
    view = std::make_unique<QQuickView>(engineQml.get(), nullptr);
    // The screen takes the window's size, so `height` decides how much of a long screen is laid
    // out within reach of a click.
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    view->resize(430, height);
    // Initial properties take effect only while the root object is being created, so they are set
    // before setSource().
    view->setInitialProperties(properties);
    view->setSource(QUrl(kScreens + screen));
    if (view->status() != QQuickView::Ready) qWarning() << view->errors();
    QVERIFY(view->rootObject());
    view->show();
    // Clicks and keys are sent to this window, so it has to be on screen first.
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    QTest::qWait(500);  // the cards' entrance
  }

  // Returns at once unless the environment variable names a directory, so ordinary runs do not pay
  // for the wait below. The directory is created if needed and an image of the same name is
  // overwritten.
  void shoot(const QString& name) {
    const QString dir = qEnvironmentVariable("ORVEX_ACCOUNT_SHOTS");
    if (dir.isEmpty()) return;
    QDir().mkpath(dir);
    // Gives running animations time to finish before the window is captured.
    QTest::qWait(900);
    view->grabWindow().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
  }

 private Q_SLOTS:
  // Lets QML use the QCoro tasks that C++ methods return; done once, before the first engine is
  // created.
  void initTestCase() { QCoro::Qml::registerTypes(); }
  // Takes down users before what they use: the window, then the QML engine, then the services, and
  // last the fakes those services hold by reference. Moving a fake ahead of its service would
  // leave that service with a dangling reference.
  void cleanup() {
    view.reset();
    engineQml.reset();
    router.reset();
    // The factory may capture a local of the test by reference, and that local is gone by now.
    // Emptying it also keeps it out of the next test's build().
    accountClients = {};
    versionLine.clear();
    subscription.reset();
    auth.reset();
    billingApi.reset();
    vpn.reset();
    settings.reset();
    engine.reset();
    vpnApi.reset();
  }

  // -- balance ---------------------------------------------------------------------------------

  void emptyOrHugeTypedAmountIsRefusedAtOnce_data() {
    // The accepted range is 150 to 25000. 4294967446 is 2^32 + 150, so cut down to 32 bits it
    // would become 150, the lowest valid amount, and slip through; 25001 is the first value above
    // the range.
    QTest::addColumn<QString>("typed");
    QTest::newRow("empty") << "";
    QTest::newRow("wraps to 150 as an int") << "4294967446";
    QTest::newRow("one above the highest") << "25001";
  }
  void emptyOrHugeTypedAmountIsRefusedAtOnce() {
    QFETCH(QString, typed);
    build(QStringLiteral("balance/BalanceScreen.qml"), premiumUser());
    // The empty row leaves the field untouched, so the button is pressed with nothing ever typed.
    if (!typed.isEmpty()) type(QStringLiteral("balanceAmountField"), typed);
    click(QStringLiteral("balanceTopUpButton"));
    // Compared without retrying: the refusal has to be there as soon as the click returns, before
    // any request could have answered.
    QCOMPARE(textOf(QStringLiteral("balanceNotice")), QStringLiteral("Amount must be 150–25000 ₽."));
    QVERIFY(!subscription->busy());
    // Long enough for a top-up started by mistake to finish and show; the balance must still be
    // the 2500 it began with.
    QTest::qWait(900);
    QCOMPARE(textOf(QStringLiteral("balanceAmount")), QStringLiteral("2500 ₽"));
  }

  // The click on 150 makes the service busy at once, and the checks up to the second click look at
  // that moment without waiting. The click on 1000 must then have no effect: 2500 + 150 is 2650,
  // while a second payment would bring 3650.
  void chipTopUpDisablesTheOthersUntilDone() {
    build(QStringLiteral("balance/BalanceScreen.qml"), premiumUser());
    click(QStringLiteral("balanceChip_150"));
    QVERIFY(subscription->busy());
    QCOMPARE(textOf(QStringLiteral("balanceTopUpButton")), QStringLiteral("\u2026"));
    QCOMPARE(find(QStringLiteral("balanceChip_1000"))->property("active").toBool(), false);
    // Sent while the first top-up is still running, so it meets the disabled chip.
    click(QStringLiteral("balanceChip_1000"));
    QTRY_COMPARE(textOf(QStringLiteral("balanceAmount")), QStringLiteral("2650 ₽"));
    QCOMPARE(textOf(QStringLiteral("balanceNotice")), QStringLiteral("Balance topped up by 150 ₽."));
    QCOMPARE(find(QStringLiteral("balanceNotice"))->property("color").value<QColor>(), QColor(0xFF22C55E));
    // The first payment is through; this pause would let a second, queued one arrive before the
    // balance is read again.
    QTest::qWait(900);
    QCOMPARE(subscription->balanceRub(), 2650);

    // 25000 is the upper limit itself and has to be accepted: 2650 + 25000 is 27650.
    type(QStringLiteral("balanceAmountField"), QStringLiteral("25000"));
    click(QStringLiteral("balanceTopUpButton"));
    QTRY_COMPARE(textOf(QStringLiteral("balanceAmount")), QStringLiteral("27650 ₽"));
  }

  // Walks the promo field through a refusal, an edit and a success. The message item is looked for
  // by visibility, so its absence at the start and after the edit means there is no result on
  // display.
  void promoResultAndItsReset() {
    build(QStringLiteral("balance/BalanceScreen.qml"), premiumUser());
    QVERIFY(!find(QStringLiteral("balancePromoMessage")));
    type(QStringLiteral("balancePromoField"), QStringLiteral("nope"));
    click(QStringLiteral("balancePromoButton"));
    // Read straight after the click, while the check is still running; a retrying comparison could
    // miss this short-lived label.
    QCOMPARE(textOf(QStringLiteral("balancePromoButton")), QStringLiteral("Activating…"));
    QTRY_COMPARE(textOf(QStringLiteral("balancePromoMessage")), QStringLiteral("Invalid or expired promo code."));
    QCOMPARE(find(QStringLiteral("balancePromoMessage"))->property("color").value<QColor>(), QColor(0xFFFF5252));
    // The next keystroke removes the old result.
    QTest::keyClick(view.get(), Qt::Key_Backspace);
    QVERIFY(!find(QStringLiteral("balancePromoMessage")));
    type(QStringLiteral("balancePromoField"), QStringLiteral("orvex100"));
    click(QStringLiteral("balancePromoButton"));
    QTRY_COMPARE(textOf(QStringLiteral("balancePromoMessage")),
                 QStringLiteral("Promo applied: +100 ₽ to your balance."));
    // 2500 + 100; the refused code before it added nothing.
    QCOMPARE(textOf(QStringLiteral("balanceAmount")), QStringLiteral("2600 ₽"));
    shoot(QStringLiteral("balance-promo"));
  }

  // -- subscription ----------------------------------------------------------------------------

  void routeParameterPreselects_data() {
    // The device line tells the tiers apart: Corporate offers 10 to 100 devices, Premium 1 to 10
    // and Lite a fixed single one. The unknown "gold" ends up at Premium because that is the
    // user's plan, and so the button offers a renewal, not a purchase.
    QTest::addColumn<QString>("parameter");
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<QString>("devicesLine");
    QTest::addColumn<bool>("dataSlider");
    QTest::addColumn<QString>("button");
    QTest::newRow("corporate") << "corporate" << true << "10 - 100 devices" << true << "BUY PLAN";
    QTest::newRow("unknown falls back to the user's plan")
        << "gold" << true << "1 - 10 devices" << true << "RENEW PLAN";
    QTest::newRow("signed out falls back to lite") << "" << false << "1 device" << false << "BUY PLAN";
  }
  void routeParameterPreselects() {
    QFETCH(QString, parameter);
    QFETCH(bool, signedIn);
    QFETCH(QString, devicesLine);
    QFETCH(bool, dataSlider);
    QFETCH(QString, button);
    // The parameter arrives as the screen's `initialPlan` property. 1600 is tall enough for the
    // configurator and its summary.
    build(QStringLiteral("subscription/SubscriptionScreen.qml"),
          signedIn ? std::optional<AppUser>(premiumUser()) : std::nullopt, {{QStringLiteral("initialPlan"), parameter}},
          1600);
    QTRY_COMPARE(textOf(QStringLiteral("subscriptionLimitDevicesText")), devicesLine);
    // The data slider and the fixed device line exclude each other: a tier shows one or the other,
    // so a single column drives both checks.
    QCOMPARE(find(QStringLiteral("subscriptionDataSlider")) != nullptr, dataSlider);
    QCOMPARE(find(QStringLiteral("subscriptionFixedDevices")) != nullptr, !dataSlider);
    QCOMPARE(textOf(QStringLiteral("subscriptionActivateButton")), button);
    if (!signedIn) {
      QCOMPARE(textOf(QStringLiteral("subscriptionPlanTitle")), QStringLiteral("NO ACTIVE PLAN"));
      QCOMPARE(find(QStringLiteral("subscriptionStatusBadge"))->property("text").toString(),
               QStringLiteral("INACTIVE"));
      QCOMPARE(textOf(QStringLiteral("subscriptionDevicesValue")), QStringLiteral("0 of 0"));
      // The price comes from the preselected Lite tier, as there is no plan of the user's to take
      // it from.
      QCOMPARE(textOf(QStringLiteral("subscriptionCostValue")), QStringLiteral("150 ₽/month"));
    }
  }

  // Follows one configuration through the tiers and checks the arithmetic in the summary. For
  // Premium, 350 instead of 470 saves 120, which is 25.5% and shows as 26%; 350 over 30 days is
  // 11.7 and shows as 12.
  void tiersSlidersAndPrice() {
    build(QStringLiteral("subscription/SubscriptionScreen.qml"), premiumUser(),
          {{QStringLiteral("initialPlan"), QStringLiteral("premium")}}, 1600);
    QTRY_COMPARE(textOf(QStringLiteral("summaryTotal")), QStringLiteral("350 ₽"));
    QCOMPARE(textOf(QStringLiteral("summaryFullTotal")), QStringLiteral("470 ₽"));
    QCOMPARE(textOf(QStringLiteral("summaryDiscount")), QStringLiteral("-26%"));
    QCOMPARE(textOf(QStringLiteral("summaryPerDay")), QStringLiteral("≈ 12 ₽ per day"));
    shoot(QStringLiteral("subscription-premium"));

    // The far end of the data slider stores the maximum; the far end of months, twelve.
    click(QStringLiteral("subscriptionDataSliderControl"), 0.995);
    QTRY_COMPARE(textOf(QStringLiteral("subscriptionDataSliderValue")), QStringLiteral("1000 GB"));
    // The fee covers only what exceeds the included volume: 1000 - 750 leaves 250 GB included.
    QCOMPARE(textOf(QStringLiteral("summaryDataFeeLabel")), QStringLiteral("Data fee +750 GB"));

    click(QStringLiteral("tier_lite"));
    QTRY_COMPARE(textOf(QStringLiteral("subscriptionActivateButton")), QStringLiteral("BUY PLAN"));
    // Lite has no data slider, and the fee from the 1000 GB chosen under Premium must disappear
    // with it.
    QVERIFY(!find(QStringLiteral("subscriptionDataSlider")));
    QVERIFY(!find(QStringLiteral("summaryDataFee")));
    click(QStringLiteral("subscriptionMonthsSliderControl"), 0.995);
    // Twelve months at 150 make 1800, or about 5 a day.
    QTRY_COMPARE(textOf(QStringLiteral("summaryTotal")), QStringLiteral("1800 ₽"));
    QCOMPARE(textOf(QStringLiteral("summaryPerDay")), QStringLiteral("≈ 5 ₽ per day"));
    QCOMPARE(textOf(QStringLiteral("subscriptionMonthsSliderValue")), QStringLiteral("12 months"));

    // Corporate keeps the months; one device over the included ten adds its fee.
    click(QStringLiteral("tier_corporate"));
    QTRY_COMPARE(textOf(QStringLiteral("subscriptionDeviceSliderValue")), QStringLiteral("10 devices"));
    QVERIFY(!find(QStringLiteral("summaryDeviceFee")));
    // 35880 is 12 × 2990, so the total also shows that the twelve months chosen under Lite
    // survived the change of tier.
    QCOMPARE(textOf(QStringLiteral("summaryTotal")), QStringLiteral("35880 ₽"));
  }

  // Covers a renewal that the balance can pay and a purchase it cannot. The texts right after the
  // first click are compared without waiting, as they exist only while the activation runs.
  void activationOutcomes() {
    build(QStringLiteral("subscription/SubscriptionScreen.qml"), premiumUser(),
          {{QStringLiteral("initialPlan"), QStringLiteral("premium")}}, 1600);
    QTRY_COMPARE(textOf(QStringLiteral("subscriptionActivateButton")), QStringLiteral("RENEW PLAN"));
    // Looks the button up again on every call, so it reads the icon as it is at that moment.
    const auto icon = [this] {
      return find(QStringLiteral("subscriptionActivateButton"))->property("icon").toString();
    };
    QCOMPARE(icon(), QStringLiteral("check"));
    click(QStringLiteral("subscriptionActivateButton"));
    QCOMPARE(textOf(QStringLiteral("subscriptionActivateButton")), QStringLiteral("ACTIVATING…"));
    // The check mark belongs to the current plan, whatever runs.
    QCOMPARE(icon(), QStringLiteral("check"));
    QVERIFY(!find(QStringLiteral("subscriptionNotice")));
    QTRY_COMPARE(textOf(QStringLiteral("subscriptionNotice")), QStringLiteral("Plan activated: Premium."));
    // 2500 - 350: the plan is charged once.
    QCOMPARE(subscription->balanceRub(), 2150);

    // Corporate costs more than is left: the notice in the user's language, and on to the balance.
    test::runTask(settings->settings->setAppLanguage(AppLanguage::ru));
    click(QStringLiteral("tier_corporate"));
    click(QStringLiteral("subscriptionActivateButton"));
    // The window hosts the one screen and not the router's pages, so the route changes while the
    // subscription screen stays in place and its notice can still be read.
    QTRY_VERIFY(router->location() == QStringLiteral("/balance"));
    QCOMPARE(textOf(QStringLiteral("subscriptionNotice")),
             QString::fromUtf8("Недостаточно средств — пополните баланс, чтобы активировать тариф Corporate."));
    QCOMPARE(subscription->balanceRub(), 2150);
    // The service keeps its notice in English whatever the language; the Russian text above is the
    // screen's own rendering of it.
    QCOMPARE(*subscription->notice(), QStringLiteral("Insufficient balance — top up to activate Corporate."));
  }

  // -- bonuses ---------------------------------------------------------------------------------

  void codeLinkAndCopy() {
    // The stored code is " 100042ab ", so the two checks below also cover the trimming and the
    // change to upper case.
    build(QStringLiteral("bonuses/BonusesScreen.qml"), premiumUser());
    QCOMPARE(textOf(QStringLiteral("bonusCode")), QStringLiteral("100042AB"));
    const QString link = textOf(QStringLiteral("bonusInviteLink"));
    QVERIFY2(link.endsWith(QStringLiteral("?start=ref_100042AB")), qPrintable(link));
    // The opening refresh failed: the counters keep their defaults.
    QTRY_VERIFY(billingApi->profileCalls >= 1);
    QCOMPARE(find(QStringLiteral("bonusTotalReferrals"))->property("value").toString(), QStringLiteral("4"));
    QCOMPARE(find(QStringLiteral("bonusActiveReferrals"))->property("value").toString(), QStringLiteral("2"));
    QCOMPARE(textOf(QStringLiteral("bonusEarnings")), QStringLiteral("200 ₽"));

    // Puts other text on the clipboard first, so a link left from elsewhere cannot make the copy
    // check pass.
    QGuiApplication::clipboard()->setText(QStringLiteral("something else"));
    click(QStringLiteral("bonusCopyButton"));
    QCOMPARE(QGuiApplication::clipboard()->text(), link);
    QCOMPARE(textOf(QStringLiteral("bonusCopyLabel")), QStringLiteral("Copied!"));
    // Together with the next two checks this bounds the label's life: "Copied!" must still be
    // there after 1.5 s and give way to "Copy link" within about another 1.5 s.
    QTest::qWait(1500);
    QCOMPARE(textOf(QStringLiteral("bonusCopyLabel")), QStringLiteral("Copied!"));
    QTRY_COMPARE_WITH_TIMEOUT(textOf(QStringLiteral("bonusCopyLabel")), QStringLiteral("Copy link"), 1500);
    shoot(QStringLiteral("bonuses"));
  }

  // With no user the code falls back to "ORVEX". The profile function is swapped after build(),
  // and loading the screen a second time triggers a new refresh that finds it.
  void refreshedCountersAndApplyAnswers() {
    build(QStringLiteral("bonuses/BonusesScreen.qml"), std::nullopt);
    QCOMPARE(textOf(QStringLiteral("bonusCode")), QStringLiteral("ORVEX"));
    billingApi->profile = [] {
      AppProfile profile;
      profile.referralsTotal = 7;
      profile.referralsConfirmed = 3;
      profile.referralRewardRub = 150;
      return profile;
    };
    // Re-opened, the tab reads the counters afresh.
    view->setSource(QUrl(kScreens + QStringLiteral("bonuses/BonusesScreen.qml")));
    // Three confirmed referrals at 150 make 450; the four unconfirmed ones of the seven earn
    // nothing.
    QTRY_COMPARE(textOf(QStringLiteral("bonusEarnings")), QStringLiteral("450 ₽"));
    QCOMPARE(find(QStringLiteral("bonusTotalReferrals"))->property("value").toString(), QStringLiteral("7"));

    // Fails only for the code "409", with that same number as its HTTP status; another code
    // returns normally and counts as accepted.
    billingApi->referralOutcome = [](const QString& code) {
      if (code == u"409") throw ApiException(QStringLiteral("Conflict"), 409);
    };
    type(QStringLiteral("bonusApplyField"), QStringLiteral("409"));
    click(QStringLiteral("bonusApplyButton"));
    QTRY_COMPARE(textOf(QStringLiteral("bonusApplyResult")),
                 QStringLiteral("A referral code is already applied to your account."));
    QCOMPARE(find(QStringLiteral("bonusApplyResult"))->property("color").value<QColor>(), QColor(0xFFFF5252));
    // A refused code stays in the field so it can be corrected; the accepted one further down
    // clears it.
    QCOMPARE(find(QStringLiteral("bonusApplyField"))->property("text").toString(), QStringLiteral("409"));

    type(QStringLiteral("bonusApplyField"), QStringLiteral("100077"));
    click(QStringLiteral("bonusApplyButton"));
    QTRY_COMPARE(textOf(QStringLiteral("bonusApplyResult")),
                 QStringLiteral("Code applied! You'll both get rewarded after your first top-up."));
    QCOMPARE(find(QStringLiteral("bonusApplyField"))->property("text").toString(), QString());
    // The list also proves that each click sent its code exactly once, and in this order.
    QCOMPARE(billingApi->referralCodes, (QList<QString>{QStringLiteral("409"), QStringLiteral("100077")}));
  }

  // -- devices ---------------------------------------------------------------------------------

  void slotsAndConfigSheet() {
    // Two devices in use give the rows 1 and 2, so a third row or the empty-state message must not
    // be visible.
    build(QStringLiteral("account/DevicesScreen.qml"), premiumUser());
    QCOMPARE(find(QStringLiteral("devicesCard"))->property("subtitle").toString(),
             QStringLiteral("2 of 5 slots in use"));
    QCOMPARE(textOf(QStringLiteral("deviceName_2")), QStringLiteral("Device 2"));
    QVERIFY(!find(QStringLiteral("deviceName_3")));
    QVERIFY(!find(QStringLiteral("devicesEmpty")));

    click(QStringLiteral("deviceGetConfig_2"));
    QTRY_VERIFY(find(QStringLiteral("deviceConfigRow_maxStealth")));
    QTest::qWait(400);  // the sheet slides up
    shoot(QStringLiteral("devices-sheet"));
    // The badges are seen on the dark sheet, not drawn in Text's default black.
    QObject* badge = find(QStringLiteral("deviceConfigBadge_fast"));
    QVERIFY(badge);
    QCOMPARE(badge->property("text").toString(), QStringLiteral("⚡"));
    // Black has a lightness of 0, so 0.6 tells a light badge from one left in the default colour
    // without pinning an exact shade.
    QVERIFY2(badge->property("color").value<QColor>().lightnessF() > 0.6,
             qPrintable(badge->property("color").value<QColor>().name()));
    click(QStringLiteral("deviceConfigRow_maxStealth"));
    // The macro evaluates this again on each try, and the snack bar may not exist yet; the
    // condition turns a null item into an empty message instead of dereferencing it.
    QTRY_COMPARE(find(QStringLiteral("devicesSnackBar"))
                     ? find(QStringLiteral("devicesSnackBar"))->property("message").toString()
                     : QString(),
                 QStringLiteral("Config for Max Stealth coming soon"));
    QTRY_VERIFY(!find(QStringLiteral("deviceConfigRow_maxStealth")));

    // Changes the user under the open screen: the rows have to follow the session without the
    // screen being built again.
    AppUser none = premiumUser();
    none.devicesUsed = 0;
    auth->setUser(none);
    QTRY_VERIFY(find(QStringLiteral("devicesEmpty")));
    QVERIFY(!find(QStringLiteral("deviceName_1")));
  }

  // -- profile and settings --------------------------------------------------------------------

  // A profile dialog called off in any of its three ways sends nothing, even when what it holds
  // would be ready to send.
  void profileDialogsCalledOffSendNothing_data() {
    QTest::addColumn<QString>("opener");
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("how");
    // Three dialogs times three ways out give nine rows. The reset dialog has no field, so its
    // empty name makes the test skip the typing.
    for (const char* how : {"cancel", "escape", "outside"}) {
      QTest::addRow("delete, %s", how) << "profileDeleteButton"
                                       << "deleteDialog"
                                       << "deleteDialogField"
                                       << "delete" << how;
      QTest::addRow("reset, %s", how) << "profileResetDevicesRow"
                                      << "resetDialog"
                                      << ""
                                      << "" << how;
      QTest::addRow("e-mail, %s", how) << "profileEmailRow"
                                       << "emailDialog"
                                       << "emailDialogAddress"
                                       << "me@orvex.test" << how;
    }
  }

  void profileDialogsCalledOffSendNothing() {
    QFETCH(QString, opener);
    QFETCH(QString, dialog);
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, how);
    // Every account request starts with a client of its own: none made means none sent.
    int clients = 0;
    // Has to be set before build(), which hands it to the screens. It captures the local counter
    // by reference, so it is emptied again before the function returns.
    accountClients = [&clients] {
      ++clients;
      // The address is on loopback, so even a request sent by mistake would not leave the machine.
      return std::make_unique<ApiClient>([] { return withoutToken(); },
                                         QStringLiteral("http://127.0.0.1:9/api/v1/app"));
    };
    build(QStringLiteral("profile/ProfileScreen.qml"), premiumUser(), {}, 2000);
    click(opener);
    QTRY_VERIFY(find(dialog + QStringLiteral("Cancel")));
    QTest::qWait(300);  // the dialog's entrance
    if (!field.isEmpty()) type(field, typed);
    const QString confirm = dialog + QStringLiteral("Confirm");
    // The confirm button has to be enabled first. Otherwise "nothing was sent" could merely mean
    // that the dialog was not ready to send.
    QTRY_VERIFY(find(confirm) && find(confirm)->isEnabled());
    if (how == QLatin1String("cancel"))
      click(dialog + QStringLiteral("Cancel"));
    else if (how == QLatin1String("escape"))
      QTest::keyClick(view.get(), Qt::Key_Escape);
    else
      QTest::mouseClick(view.get(), Qt::LeftButton, Qt::NoModifier, QPoint(6, 6));
    QTRY_VERIFY(!find(dialog + QStringLiteral("Cancel")));
    // Leaves a moment for a request triggered by the closing itself, before the counter is read.
    QTest::qWait(100);
    accountClients = {};
    QCOMPARE(clients, 0);
  }

  // Every row of the settings screen as a user meets it: which stored option each toggle changes,
  // whether a running tunnel takes the change (restarts), and sign-out.
  void settingsRowsThroughTheScreen_data() {
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("option");
    QTest::addColumn<bool>("restartsTheTunnel");
    QTest::newRow("auto-connect") << "settingsAutoConnectRow"
                                  << "autoConnect" << true;
    QTest::newRow("kill switch") << "killSwitchRow"
                                 << "killSwitch" << true;
    QTest::newRow("DPI direct") << "settingsDpiDirectRow"
                                << "dpiDirectEnabled" << true;
    QTest::newRow("ad block") << "settingsAdsBlockRow"
                              << "adsBlockEnabled" << true;
    QTest::newRow("notifications") << "settingsNotificationsRow"
                                   << "notifications" << false;
    QTest::newRow("auto-renew") << "settingsAutoRenewRow"
                                << "autoRenew" << false;
  }

  // Compares a snapshot of the six options before and after one click, so the row must flip its
  // own option and leave the other five alone.
  void settingsRowsThroughTheScreen() {
    QFETCH(QString, row);
    QFETCH(QString, option);
    QFETCH(bool, restartsTheTunnel);
    build(QStringLiteral("settings/SettingsScreen.qml"), premiumUser(), {}, 2000);
    // The tunnel has to be running, or a change that calls for a restart would have nothing to
    // restart.
    test::runTask(vpn->connect());
    QCOMPARE(vpn->status().state, VpnConnectionState::connected);
    const qsizetype startsBefore = engine->startedWith.size();
    static const QStringList kOptions{"autoConnect", "killSwitch", "dpiDirectEnabled", "adsBlockEnabled",
                                      "notifications"};
    const auto values = [this] {
      QVariantMap map;
      for (const QString& name : kOptions) map.insert(name, settings->settings->property(qPrintable(name)));
      // Auto-renew belongs to the subscription service and not to the settings, so it is added by
      // hand.
      map.insert(QStringLiteral("autoRenew"), subscription->autoRenew());
      return map;
    };
    const QVariantMap before = values();
    QVERIFY(find(row + QStringLiteral("Toggle")));
    click(row + QStringLiteral("Toggle"));
    // The change may be stored a little later, so this waits for it; the comparison of the whole
    // map follows once the expected value is in.
    QTRY_COMPARE(values().value(option), QVariant(!before.value(option).toBool()));
    QVariantMap expected = before;
    expected.insert(option, !before.value(option).toBool());
    QCOMPARE(values(), expected);
    if (restartsTheTunnel) {
      // Exactly one further start is expected, after which the tunnel has to be connected again.
      QTRY_COMPARE(engine->startedWith.size(), startsBefore + 1);
      QTRY_COMPARE(vpn->status().state, VpnConnectionState::connected);
    } else {
      // There is no event to wait for when nothing should happen, so the test allows a restart
      // some time to appear and then checks that the engine was neither started nor stopped.
      QTest::qWait(200);
      QCOMPARE(engine->startedWith.size(), startsBefore);
      QCOMPARE(engine->stopCalls, 0);
    }
  }

  void settingsSignOut() {
    // The version line is whatever the application passed in.
    versionLine = QStringLiteral("OrvexProxy · v9.8.7 (65)");
    build(QStringLiteral("settings/SettingsScreen.qml"), premiumUser(), {}, 2000);
    QCOMPARE(textOf(QStringLiteral("settingsVersionLine")), QStringLiteral("OrvexProxy · v9.8.7 (65)"));
    click(QStringLiteral("settingsSignOutButton"));
    QTRY_COMPARE(auth->signOutCalls, 1);
    // Signing out also has to move the router, which was created with the same session object.
    QTRY_VERIFY(router->location() == QStringLiteral("/login"));
  }
};

QTEST_MAIN(AccountScreensTest)
#include "tst_account_screens.moc"

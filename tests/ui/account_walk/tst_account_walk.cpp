// The whole client against the stand-in backend (a process of its own, in its demo mode), walked
// from home to each account screen with one real action on each: top up and redeem a promo code,
// activate a configuration, open a device's sheet, apply a friend's referral code.
// With ORVEX_ACCOUNT_SHOTS=<dir> it saves what the window shows on each screen, and with
// ORVEX_ACCOUNT_LANGUAGE=ru it runs in Russian (tests/ui/screenshots.sh account).
#include <QDeadlineTimer>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <algorithm>
#include <optional>

#include "billing/promo_codes.h"
#include "billing/subscription_service.h"
#include "build_config.h"
#include "support/client_fixture.h"
#include "support/quick_find.h"
#include "support/vpn_test_support.h"

Q_IMPORT_QML_PLUGIN(OrvexPlugin)

using namespace orvex;
using test::findNamed;

class TstAccountWalk : public QObject, test::ClientFixture {
  Q_OBJECT

  const test::ShotRun _run{QStringLiteral("ORVEX_ACCOUNT")};

  QString said(const char* english, const char* russian) const { return _run.said(english, russian); }
  void shoot(const QString& name) { saveShot(_run.folder, _run.language() + QLatin1Char('-') + name, 900); }

  // Hides the base method of the same name to give the wait a default of 15 seconds.
  bool waitForText(const QString& name, const QString& expected, int timeoutMs = 15000) {
    return ClientFixture::waitForText(name, expected, timeoutMs);
  }

  // Scrolls the nearest scrolling parent (a page, a sheet) until the item's centre shows, as a
  // person would before tapping it.
  void bringIntoView(QQuickItem* item) {
    // The class is matched by name because Qt keeps the QQuickFlickable type in its private
    // headers.
    QQuickItem* flickable = item->parentItem();
    while (flickable && !flickable->inherits("QQuickFlickable")) flickable = flickable->parentItem();
    // With no scrolling parent the item sits on a fixed layout, and there is nothing to move.
    if (!flickable) return;
    const QRectF inWindow(QPointF(0, 0), window()->size());
    // Only the centre counts, since that is the point click presses; an item cut off at its edge
    // is left where it is.
    if (inWindow.contains(item->mapToScene(QPointF(item->width() / 2, item->height() / 2)))) return;
    auto* content = flickable->property("contentItem").value<QQuickItem*>();
    if (!content) return;
    // Measured in the content's own coordinates, so the result does not depend on how far the page
    // is scrolled already.
    const qreal y = item->mapToItem(content, QPointF(0, item->height() / 2)).y();
    const qreal top = flickable->property("originY").toReal();
    // When the content is shorter than the view the plain sum falls below top; max keeps the
    // bounds in order, as std::clamp is undefined with the low bound above the high one.
    const qreal most = std::max(top, top + flickable->property("contentHeight").toReal() - flickable->height());
    // Puts the item's centre mid-view where the ends allow it. With a view 600 high, content 1500
    // high and top 0, most is 900: a centre at 1000 scrolls to 700, one at 1400 stops at 900, and
    // one at 100 stays at 0.
    flickable->setProperty("contentY", std::clamp(y - flickable->height() / 2, top, most));
  }

  // Pages and sheets slide in: an item is used once it has come to rest inside the window.
  std::optional<QPointF> settledCentre(const QString& name) {
    auto* item = qobject_cast<QQuickItem*>(waitFor(name));
    if (!item) return std::nullopt;
    // Lets a slide get under way first; two equal readings taken before it moves would otherwise
    // pass for rest.
    QTest::qWait(400);
    bringIntoView(item);
    const auto centreOf = [item] { return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)); };
    QDeadlineTimer deadline(10000);
    QPointF centre = centreOf();
    for (;;) {
      QTest::qWait(120);
      const QPointF now = centreOf();
      const bool inside = QRectF(QPointF(0, 0), window()->size()).contains(now);
      const bool still = now == centre;
      centre = now;
      // Rest means two readings 120 ms apart that are exactly equal. Once the 10 seconds are up
      // the last position decides alone: inside the window it is used even if it still moves,
      // outside it the result is empty.
      if ((inside && still) || deadline.hasExpired()) return inside ? std::optional<QPointF>(centre) : std::nullopt;
    }
  }

  bool click(const QString& name) {
    const auto centre = settledCentre(name);
    if (!centre) return false;
    // The press goes to the window at that point, not to the item, so whatever lies on top there
    // receives it.
    QTest::mouseClick(window(), Qt::LeftButton, {}, centre->toPoint());
    return true;
  }

  // Types as a person would: focus the field, then the keys.
  bool type(const QString& name, const QString& text) {
    if (!click(name)) return false;
    QObject* field = findNamed(window(), name);
    // The named field is a wrapper; its "input" property holds the item that has the text.
    auto* input = field ? field->property("input").value<QQuickItem*>() : nullptr;
    if (!input) return false;
    // Clears what an earlier call typed. Without this the second referral code in bonusesTab would
    // follow the first and read 100042100077.
    input->setProperty("text", QString());
    // toLatin1 gives 0 for a character outside Latin-1, so text must stay within that set.
    for (const QChar c : text) QTest::keyClick(window(), c.toLatin1());
    return true;
  }

  void signIn() {
    const QString email = QStringLiteral("demo@orvex.test");
    // Waits for the login screen to come to rest before the first field is used.
    QVERIFY(settledCentre(QStringLiteral("loginTelegramButton")));
    QVERIFY(type(QStringLiteral("loginEmailField"), email));
    QVERIFY(click(QStringLiteral("loginPrimaryButton")));
    // The code comes from the backend process, so the sign-in needs no mailbox. An empty one fails
    // the test with the backend's output.
    const QString code = _backend.emailCode(email);
    QVERIFY2(!code.isEmpty(), qPrintable(_backend.output()));
    QVERIFY(type(QStringLiteral("loginCodeField"), code));
    // The same button serves both steps: the first press asks for the code, this one submits it.
    QVERIFY(click(QStringLiteral("loginPrimaryButton")));
    QVERIFY2(waitFor(QStringLiteral("homePlanet"), 20000), "home did not show after sign-in");
    // The demo account's balance, as the backend reports it.
    QVERIFY2(waitForText(QStringLiteral("homeBalanceText"), QStringLiteral("350 ₽")),
             qPrintable(textOf(QStringLiteral("homeBalanceText"))));
  }

  void backHome() {
    QVERIFY(click(QStringLiteral("navTab_0")));
    QVERIFY(click(QStringLiteral("navTab_0")));
    // The manage button at rest is what openFromManageSheet presses next, so the following test
    // can start at once.
    QVERIFY(settledCentre(QStringLiteral("homeManageButton")));
  }

  void openFromManageSheet(const QString& button) {
    // A failing QVERIFY returns from this helper only; the test that called it is marked as failed
    // but runs on.
    QVERIFY(click(QStringLiteral("homeManageButton")));
    QVERIFY(click(button));
  }

 private Q_SLOTS:
  void initTestCase() {
    setUpClient(QStringLiteral("OrvexProxyAccountWalk"));
    // If the backend does not start, QVERIFY2 leaves the slot here and no client is launched.
    QVERIFY2(_backend.start(QStringLiteral(ORVEX_DEV_BACKEND_PATH), {QStringLiteral("--demo")}),
             qPrintable(_backend.output()));
    startClient({.language = _run.language(), .engine = [this] {
                   return test::standInEngine(test::standInEngineOptions(
                       _dir, QStringLiteral(ORVEX_SINGBOX_STANDIN_PATH), QStringLiteral("state")));
                 }});
    signIn();
  }

  void cleanupTestCase() {
    // The client goes first, so it does not run on without its backend.
    shutDownClient();
    _backend.stop();
  }

  void balanceFromThePill() {
    QVERIFY(click(QStringLiteral("homeBalancePill")));
    QVERIFY(waitForText(QStringLiteral("balanceAmount"), QStringLiteral("350 ₽")));
    shoot(QStringLiteral("balance-empty"));  // the fields' hints, nothing typed yet
    QVERIFY(type(QStringLiteral("balanceAmountField"), QStringLiteral("500")));
    QVERIFY(click(QStringLiteral("balanceTopUpButton")));
    QVERIFY2(waitForText(QStringLiteral("balanceAmount"), QStringLiteral("850 ₽")),
             qPrintable(textOf(QStringLiteral("balanceAmount"))));
    // The service's notice is English in both languages.
    QCOMPARE(textOf(QStringLiteral("balanceNotice")), QStringLiteral("Balance topped up by 500 ₽."));
    // The codes are the build's own (none unless it was configured with some): redeem one of them,
    // or, in a build without any, see a code refused and the balance kept.
    QStringList codes = parsePromoCodes(build::kPromoCodes).values();
    std::sort(codes.begin(), codes.end());
    if (codes.isEmpty()) {
      qInfo("This build accepts no promo codes (ORVEX_PROMO_CODES is empty): checking that one is refused.");
      QVERIFY(type(QStringLiteral("balancePromoField"), QStringLiteral("welcome2027")));
      QVERIFY(click(QStringLiteral("balancePromoButton")));
      QVERIFY(waitForText(QStringLiteral("balancePromoMessage"), SubscriptionService::kPromoInvalidMessage));
      QCOMPARE(textOf(QStringLiteral("balanceAmount")), QStringLiteral("850 ₽"));
    } else {
      // Typed as a user would, in lower case.
      QVERIFY(type(QStringLiteral("balancePromoField"), codes.front().toLower()));
      QVERIFY(click(QStringLiteral("balancePromoButton")));
      QVERIFY(waitForText(QStringLiteral("balancePromoMessage"),
                          QStringLiteral("Promo applied: +100 ₽ to your balance.")));
      QVERIFY(waitForText(QStringLiteral("balanceAmount"), QStringLiteral("950 ₽")));
    }
    shoot(QStringLiteral("balance"));
    backHome();
  }

  void configuratorFromTheManageSheet() {
    openFromManageSheet(QStringLiteral("managePrimaryButton"));
    // The demo plan is Premium: preselected, and a renewal.
    QVERIFY2(waitForText(QStringLiteral("subscriptionActivateButton"), said("RENEW PLAN", "ПРОДЛИТЬ ТАРИФ")),
             qPrintable(textOf(QStringLiteral("subscriptionActivateButton"))));
    QCOMPARE(textOf(QStringLiteral("subscriptionPlanTitle")), QStringLiteral("PREMIUM"));
    QCOMPARE(textOf(QStringLiteral("summaryTotal")), QStringLiteral("350 ₽"));
    shoot(QStringLiteral("subscription"));
    QVERIFY(click(QStringLiteral("subscriptionActivateButton")));
    QVERIFY2(waitForText(QStringLiteral("subscriptionNotice"),
                         said("Plan activated: Premium.", "Тариф активирован: Premium.")),
             qPrintable(textOf(QStringLiteral("subscriptionNotice"))));
    shoot(QStringLiteral("subscription-activated"));
    backHome();
  }

  // Home reads the backend's balance afresh; the pill and the page agree on it.
  void topUpFromTheManageSheet() {
    // Read from the screen instead of written as a number, because the tests before this one have
    // already topped up, redeemed a code and renewed the plan.
    const QString shown = textOf(QStringLiteral("homeBalanceText"));
    // Makes sure a real amount was read; an empty text would make the comparison with the balance
    // page worthless.
    QVERIFY(shown.endsWith(QStringLiteral(" ₽")));
    openFromManageSheet(QStringLiteral("manageTopUpButton"));
    QVERIFY2(waitForText(QStringLiteral("balanceAmount"), shown), qPrintable(textOf(QStringLiteral("balanceAmount"))));
    backHome();
  }

  void devicesFromTheManageSheet() {
    openFromManageSheet(QStringLiteral("manageDevicesButton"));
    QObject* card = waitFor(QStringLiteral("devicesCard"));
    QVERIFY(card);
    QCOMPARE(card->property("subtitle").toString(), said("2 of 5 slots in use", "Занято 2 из 5 слотов"));
    QVERIFY(waitFor(QStringLiteral("deviceName_2")));
    shoot(QStringLiteral("devices"));
    QVERIFY(click(QStringLiteral("deviceGetConfig_2")));
    QVERIFY(settledCentre(QStringLiteral("deviceConfigRow_stealth")));
    shoot(QStringLiteral("devices-sheet"));
    QVERIFY(click(QStringLiteral("deviceConfigRow_stealth")));
    QObject* snack = waitFor(QStringLiteral("devicesSnackBar"));
    QVERIFY(snack);
    QTRY_COMPARE(snack->property("message").toString(),
                 said("Config for Stealth coming soon", "Конфиг для Stealth скоро появится"));
    backHome();
  }

  void bonusesTab() {
    QVERIFY(click(QStringLiteral("navTab_1")));
    QVERIFY(waitForText(QStringLiteral("bonusCode"), QStringLiteral("100042")));
    QVERIFY(textOf(QStringLiteral("bonusInviteLink")).endsWith(QStringLiteral("?start=ref_100042")));
    QCOMPARE(findNamed(window(), QStringLiteral("bonusTotalReferrals"))->property("value").toString(),
             QStringLiteral("3"));
    QCOMPARE(textOf(QStringLiteral("bonusEarnings")), QStringLiteral("200 ₽"));

    // The client's own check, then the backend's answers.
    QVERIFY(click(QStringLiteral("bonusApplyButton")));
    QVERIFY(waitForText(QStringLiteral("bonusApplyResult"),
                        said("Digits only, up to 20 characters.", "Только цифры, до 20 символов.")));
    QVERIFY(type(QStringLiteral("bonusApplyField"), QStringLiteral("100042")));
    QVERIFY(click(QStringLiteral("bonusApplyButton")));
    QVERIFY(waitForText(QStringLiteral("bonusApplyResult"),
                        said("You can't use your own code.", "Нельзя использовать свой собственный код.")));
    QVERIFY(type(QStringLiteral("bonusApplyField"), QStringLiteral("100077")));
    QVERIFY(click(QStringLiteral("bonusApplyButton")));
    QVERIFY2(waitForText(QStringLiteral("bonusApplyResult"),
                         said("Code applied! You'll both get rewarded after your first top-up.",
                              "Код применён! Вы оба получите бонус после первого пополнения.")),
             qPrintable(textOf(QStringLiteral("bonusApplyResult"))));
    shoot(QStringLiteral("bonuses"));
  }
};

QTEST_MAIN(TstAccountWalk)
#include "tst_account_walk.moc"

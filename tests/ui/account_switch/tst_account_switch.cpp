// The whole client against the stand-in backend, as a new user meets it: one person signs out and
// another signs in on the same computer (what home and its manage sheet show for an account must
// be what a fresh client shows for it, whatever account was signed in before), and every screen,
// in English and Russian, shows all of its words at the window's first size.
// With ORVEX_SWITCH_SHOTS=<dir> it saves what the window shows, and with ORVEX_SWITCH_LANGUAGE=ru
// it switches accounts in Russian.
#include <QDeadlineTimer>
#include <QImage>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <algorithm>

#include "router/app_router.h"
#include "support/client_fixture.h"
#include "support/keep_gl_driver.h"
#include "support/quick_find.h"
#include "support/vpn_test_support.h"

Q_IMPORT_QML_PLUGIN(OrvexPlugin)

using namespace orvex;
using test::findNamed;

namespace {

const QString kPremium = QStringLiteral("demo@orvex.test");
const QString kNoPlan = QStringLiteral("free@orvex.test");
const QString kNoSubscription = QStringLiteral("No active subscription on this account.");

}  // namespace

class TstAccountSwitch : public QObject, test::ClientFixture {
  Q_OBJECT

  const test::ShotRun _run{QStringLiteral("ORVEX_SWITCH")};

  void shoot(const QString& name) { saveShot(_run.folder, _run.language() + QLatin1Char('-') + name, 900); }

  QString valueOf(const QString& name) {
    QObject* item = findNamed(window(), name);
    return item ? item->property("value").toString() : QStringLiteral("<missing>");
  }

  bool shown(const QString& name) {
    auto* item = qobject_cast<QQuickItem*>(findNamed(window(), name));
    return item && item->isVisible();
  }

  // Everything of the account that home and the manage sheet show, one line per figure.
  QStringList homeAsShown() {
    QStringList seen;
    if (!settledCentre(QStringLiteral("homeManageButton"))) return {QStringLiteral("<no home>")};
    QTest::qWait(600);  // the first refresh of the account lands
    for (const char* name : {"homePlanTitle", "homeUsageText", "homeUsagePercent", "homeBalanceText"})
      seen << QString::fromLatin1(name) + QStringLiteral(": ") + textOf(QString::fromLatin1(name));
    for (const char* name : {"homeDevicesTile", "homeRenewalTile", "homeDaysLeftTile"})
      seen << QString::fromLatin1(name) + QStringLiteral(": ") + valueOf(QString::fromLatin1(name));
    seen << QStringLiteral("homeNoPlanNotice shown: ") + QVariant(shown(QStringLiteral("homeNoPlanNotice"))).toString();
    seen << QStringLiteral("homeLastError: ") +
                (shown(QStringLiteral("homeLastError")) ? textOf(QStringLiteral("homeLastError")) : QString());
    if (!click(QStringLiteral("homeManageButton"))) return seen << QStringLiteral("<no manage sheet>");
    QObject* sheet = waitFor(QStringLiteral("manageSheetContent"));
    if (!sheet) return seen << QStringLiteral("<no manage sheet>");
    QTest::qWait(500);
    seen << QStringLiteral("manage active: ") + sheet->property("active").toString();
    const QVariantMap rows = sheet->property("rows").toMap();
    for (auto it = rows.cbegin(); it != rows.cend(); ++it)
      seen << QStringLiteral("manage ") + it.key() + QStringLiteral(": ") + it.value().toString();
    shoot(QStringLiteral("manage"));
    QTest::keyClick(window(), Qt::Key_Escape);
    QDeadlineTimer closing(5000);
    while (findNamed(window(), QStringLiteral("manageSheetContent")) && !closing.hasExpired()) QTest::qWait(50);
    if (findNamed(window(), QStringLiteral("manageSheetContent"))) seen << QStringLiteral("<manage sheet stayed open>");
    return seen;
  }

  // The planet's tap: the account without a plan gets the backend's refusal under the picker.
  bool connectRefused() {
    if (!click(QStringLiteral("homePlanet"))) return false;
    return waitForText(QStringLiteral("homeLastError"), kNoSubscription, 15000) &&
           shown(QStringLiteral("homeLastError"));
  }

  void startFresh(const QString& keychain) {
    useKeychain(keychain);
    startClient({.language = _run.language(), .engine = [this] {
                   return test::standInEngine(test::standInEngineOptions(
                       _dir, QStringLiteral(ORVEX_SINGBOX_STANDIN_PATH), QStringLiteral("state")));
                 }});
  }

 private Q_SLOTS:
  void initTestCase() {
    setUpClient(QStringLiteral("OrvexProxyAccountSwitch"));
    QVERIFY2(_backend.start(QStringLiteral(ORVEX_DEV_BACKEND_PATH), {}), qPrintable(_backend.output()));
  }

  void cleanupTestCase() {
    test::keepGlDriverLoaded();
    shutDownClient();
    _backend.stop();
  }

  void eachAccountShowsOnlyItsOwn() {
    // What a fresh client shows for each account, with nothing signed in before it.
    startFresh(QStringLiteral("OrvexProxyAccountSwitchFresh1"));
    QVERIFY(signInWithEmail(kNoPlan));
    const QStringList noPlanAlone = homeAsShown();
    QVERIFY(signOutFromProfile());
    shutDownClient();
    startFresh(QStringLiteral("OrvexProxyAccountSwitchFresh2"));
    QVERIFY(signInWithEmail(kPremium));
    const QStringList premiumAlone = homeAsShown();
    QVERIFY(signOutFromProfile());
    shutDownClient();
    QVERIFY2(noPlanAlone != premiumAlone, qPrintable(noPlanAlone.join(u'\n')));

    // One client, the two accounts in turn: Premium, then the one without a plan (which tries to
    // connect and is refused), then Premium again.
    startFresh(QStringLiteral("OrvexProxyAccountSwitchShared"));
    QVERIFY(signInWithEmail(kPremium));
    QCOMPARE(homeAsShown(), premiumAlone);
    QVERIFY(signOutFromProfile());

    QVERIFY(signInWithEmail(kNoPlan));
    shoot(QStringLiteral("no-plan-after-premium"));
    QCOMPARE(homeAsShown(), noPlanAlone);
    QVERIFY(connectRefused());
    shoot(QStringLiteral("no-plan-refused"));
    QVERIFY(signOutFromProfile());

    QVERIFY(signInWithEmail(kPremium));
    shoot(QStringLiteral("premium-after-no-plan"));
    QCOMPARE(homeAsShown(), premiumAlone);
    shutDownClient();
  }

  // Each sign-in leaves one home page: a tab stack made after the router moved already holds it,
  // and the router's word on that move must not push it a second time under the first.
  void eachSignInShowsOneHomePage() {
    startFresh(QStringLiteral("OrvexProxyAccountSwitchPages"));
    for (const QString& account : {kPremium, kNoPlan}) {
      QVERIFY(signInWithEmail(account));
      QTest::qWait(500);
      QCOMPARE(test::countNamed(window()->contentItem(), QStringLiteral("homeScroller")), 1);
      QVERIFY(signOutFromProfile());
    }
    shutDownClient();
  }

  // A dialog's surface hides the page under it: in its margins, where it draws nothing of its
  // own, every pixel is the surface's colour, whatever text of the page lies behind.
  void dialogsHideWhatIsBehindThem() {
    if (QQuickWindow::graphicsApi() == QSGRendererInterface::Software)
      QSKIP("drawn by Qt's software renderer, which blends differently: tst_dialog_surface runs this under OpenGL");
    useKeychain(QStringLiteral("OrvexProxyAccountSwitchDialog"));
    startClient({.language = QStringLiteral("en"), .engine = [this] {
                   return test::standInEngine(test::standInEngineOptions(
                       _dir, QStringLiteral(ORVEX_SINGBOX_STANDIN_PATH), QStringLiteral("state")));
                 }});
    QVERIFY(signInWithEmail(kPremium));
    QVERIFY(click(QStringLiteral("navTab_2")));
    QVERIFY(click(QStringLiteral("profileResetDevicesRow")));
    auto* text = qobject_cast<QQuickItem*>(waitFor(QStringLiteral("resetDialogText")));
    QVERIFY(text);
    QQuickItem* popup = text;
    while (popup && !popup->inherits("QQuickPopupItem")) popup = popup->parentItem();
    QVERIFY(popup);
    QTest::qWait(800);  // the dialog's entry
    const QRect box = popup->mapRectToScene(QRectF(0, 0, popup->width(), popup->height())).toRect();
    const QImage shot = window()->grabWindow();
    if (!_run.folder.isEmpty()) shot.save(_run.folder + QStringLiteral("/dialog.png"));
    const qreal ratio = shot.devicePixelRatio();
    const auto spread = [&shot, ratio](int x0, int y0, int x1, int y1) {
      int low[3] = {255, 255, 255}, high[3] = {0, 0, 0};
      for (int y = int(y0 * ratio); y < int(y1 * ratio); ++y)
        for (int x = int(x0 * ratio); x < int(x1 * ratio); ++x) {
          const QRgb pixel = shot.pixel(x, y);
          const int channels[3] = {qRed(pixel), qGreen(pixel), qBlue(pixel)};
          for (int c = 0; c < 3; ++c) {
            low[c] = std::min(low[c], channels[c]);
            high[c] = std::max(high[c], channels[c]);
          }
        }
      return std::max({high[0] - low[0], high[1] - low[1], high[2] - low[2]});
    };
    // The top and bottom margins, clear of the rounded corners and the border.
    const int top = spread(box.left() + 28, box.top() + 4, box.right() - 28, box.top() + 20);
    const int bottom = spread(box.left() + 28, box.bottom() - 20, box.right() - 28, box.bottom() - 4);
    qInfo("dialog margins: %d and %d grey levels apart", top, bottom);
    QVERIFY2(top <= 1 && bottom <= 1,
             qPrintable(QStringLiteral("the page shows through: %1 and %2 grey levels").arg(top).arg(bottom)));
    QTest::keyClick(window(), Qt::Key_Escape);
    shutDownClient();
  }

  // At the window's first size, in either language, every word of every screen shows: a text
  // too long for its place wraps or is drawn smaller, it does not lose its end.
  void nothingIsCutOffAtTheDefaultSize_data() {
    QTest::addColumn<QString>("language");
    QTest::newRow("English") << QStringLiteral("en");
    QTest::newRow("Russian") << QStringLiteral("ru");
  }
  void nothingIsCutOffAtTheDefaultSize() {
    QFETCH(QString, language);
    useKeychain(QStringLiteral("OrvexProxyAccountSwitchWords-") + language);
    startClient({.language = language, .engine = [this] {
                   return test::standInEngine(test::standInEngineOptions(
                       _dir, QStringLiteral(ORVEX_SINGBOX_STANDIN_PATH), QStringLiteral("state")));
                 }});
    QStringList cut;
    const auto look = [&cut, this](const QString& where) {
      QTest::qWait(900);  // the page's entry and the account's figures
      for (const QString& text : truncatedTexts()) cut << where + QStringLiteral(": ") + text;
    };
    look(QStringLiteral("/login"));
    QVERIFY(click(QStringLiteral("loginTelegramButton")));
    look(QStringLiteral("/login, waiting for Telegram"));
    QVERIFY(click(QStringLiteral("loginTelegramCancel")));
    QVERIFY(signInWithEmail(kPremium));
    look(QStringLiteral("/home"));
    QVERIFY(click(QStringLiteral("homeManageButton")));
    look(QStringLiteral("manage sheet"));
    QTest::keyClick(window(), Qt::Key_Escape);
    QTest::qWait(500);
    for (const char* path : {"/balance", "/servers", "/devices", "/subscription", "/bonuses", "/profile", "/settings",
                             "/support", "/language", "/legal/terms", "/legal/privacy", "/engine-log"}) {
      QVERIFY(QMetaObject::invokeMethod(router(), "push", Q_ARG(QString, QString::fromLatin1(path))));
      look(QString::fromLatin1(path));
      if (QString::fromLatin1(path) == u"/devices" && click(QStringLiteral("deviceGetConfig_1"))) {
        look(QStringLiteral("device sheet"));
        QTest::keyClick(window(), Qt::Key_Escape);
        QTest::qWait(500);
      }
    }
    // The account without a plan: its own texts on home and in the manage sheet.
    QVERIFY(QMetaObject::invokeMethod(router(), "go", Q_ARG(QString, QStringLiteral("/home"))));
    QVERIFY(signOutFromProfile());
    QVERIFY(signInWithEmail(kNoPlan));
    look(QStringLiteral("/home without a plan"));
    QVERIFY(click(QStringLiteral("homeManageButton")));
    look(QStringLiteral("manage sheet without a plan"));
    QTest::keyClick(window(), Qt::Key_Escape);
    QTest::qWait(500);
    shutDownClient();
    QVERIFY2(cut.isEmpty(), qPrintable(QStringLiteral("cut off:\n") + cut.join(u'\n')));
  }
};

QTEST_MAIN(TstAccountSwitch)
#include "tst_account_switch.moc"

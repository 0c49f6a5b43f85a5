#include <QCoro/QCoroNetworkReply>
#include <QDeadlineTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSettings>
#include <QTest>
#include <QWheelEvent>

#include <algorithm>
#include <csignal>
#include <memory>
#include <optional>

#include <signal.h>
#include <sys/types.h>

#include "api/credential_stores.h"
#include "app/root_app.h"
#include "platform/external_link.h"
#include "router/app_router.h"
#include "support/await.h"
#include "support/client_fixture.h"
#include "support/helper_process_linux.h"
#include "support/quick_find.h"
#include "support/vpn_test_support.h"
#include "vpn/engine/vpn_engine_helper_linux.h"

Q_IMPORT_QML_PLUGIN(OrvexPlugin)

using namespace orvex;
using test::findNamed;

namespace {

// A shown item whose text is `text`, anywhere in the window.
bool showsText(QQuickItem* item, const QString& text) {
  if (!item || !item->isVisible()) return false;
  if (item->property("text").toString() == text) return true;
  for (QQuickItem* child : item->childItems())
    if (showsText(child, text)) return true;
  return false;
}

// The system's link handler as the test plays it: Telegram sign-in links (the stand-in's own
// loopback page) are opened the way a browser would, signing in the Telegram-only account; any
// other link is recorded and declined, as on a machine with no handler for it.
class TestLauncher : public UrlLauncher {
 public:
  QStringList declined;
  QCoro::Task<bool> open(QUrl url) override {
    declined.append(url.toString());
    co_return false;
  }
};

QCoro::Task<bool> approveAsTelegramUser(QString link) {
  QNetworkAccessManager http;
  QUrl url(link);
  url.setQuery(QStringLiteral("account=u_tg"));
  std::unique_ptr<QNetworkReply> reply(http.get(QNetworkRequest(url)));
  co_await qCoro(reply.get()).waitForFinished(std::chrono::seconds(10));
  co_return reply->error() == QNetworkReply::NoError;
}

}  // namespace

// With ORVEX_E2E_SHOTS=<dir> the run also saves what the window shows at each step, and with
// ORVEX_E2E_LANGUAGE=ru it runs in Russian (tests/ui/screenshots.sh client).
// The whole client, offscreen, against the stand-in backend and the helper with the stand-in
// sing-box, each a process of its own, driven through its screens the way a person would. Run as
// root it is the window of root; its second registration runs it as an unprivileged user, which
// signs in with the real Secret Service and connects through the helper.
class TstEndToEnd : public QObject, test::ClientFixture {
  Q_OBJECT

  std::shared_ptr<TestLauncher> _launcher = std::make_shared<TestLauncher>();
  std::unique_ptr<test::HelperProcess> _helper;

  const test::ShotRun _run{QStringLiteral("ORVEX_E2E")};

  // What the screens say; English unless a Russian screenshot run asked otherwise.
  QString said(const char* english, const char* russian) const { return _run.said(english, russian); }
  void shoot(const QString& name) { saveShot(_run.folder, _run.language() + QLatin1Char('-') + name, 900); }

  // The home at the smallest window, before and after the wheel brings the plan card up from under
  // the bottom bar; the window gets its size back afterwards.
  void shootSmallestWindow() {
    if (_run.folder.isEmpty()) return;
    const QSize before = window()->size();
    window()->resize(window()->minimumSize());
    shoot(QStringLiteral("home-smallest"));
    wheelDown(QPoint(window()->width() / 2, window()->height() / 3), 10);
    shoot(QStringLiteral("home-smallest-scrolled"));
    window()->resize(before);
    QTest::qWait(300);
  }

  // The mouse wheel turned towards the user, one notch at a time, at `at` in the window.
  void wheelDown(QPoint at, int notches) {
    for (int i = 0; i < notches; ++i) {
      QWheelEvent wheel(at, window()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                        Qt::NoScrollPhase, false);
      wheel.setTimestamp(_wheelTime += 120);
      QCoreApplication::sendEvent(window(), &wheel);
      QTest::qWait(20);
    }
  }
  ulong _wheelTime = 1000;

  // The manage sheet is taller than the window lets it be: the wheel over it brings its lower
  // rows up, as it does on a page.
  void manageSheetScrollsWithTheWheel() {
    QVERIFY(click(QStringLiteral("homeManageButton")));
    QVERIFY(settledCentre(QStringLiteral("managePrimaryButton")));
    QQuickItem* scroller = qobject_cast<QQuickItem*>(waitFor(QStringLiteral("managePrimaryButton")));
    while (scroller && !scroller->inherits("QQuickFlickable")) scroller = scroller->parentItem();
    QVERIFY2(scroller, "the manage sheet's rows are not in a scroll area");
    QVERIFY2(scroller->property("contentHeight").toReal() > scroller->height(),
             "the manage sheet fits the window: nothing to scroll");
    const qreal top = scroller->property("contentY").toReal();
    const QPointF centre = scroller->mapToScene(QPointF(scroller->width() / 2, scroller->height() / 2));
    wheelDown(centre.toPoint(), 3);
    QDeadlineTimer deadline(5000);
    while (scroller->property("contentY").toReal() <= top + 50 && !deadline.hasExpired()) QTest::qWait(50);
    const qreal scrolled = scroller->property("contentY").toReal();
    shoot(QStringLiteral("manage-sheet-scrolled"));
    // Closed either way, so that the walk goes on from the home.
    QTest::keyClick(window(), Qt::Key_Escape);
    QTRY_VERIFY(!findNamed(window(), QStringLiteral("managePrimaryButton")));
    QVERIFY2(scrolled > top + 50, qPrintable(QStringLiteral("contentY stayed at %1").arg(scrolled)));
  }

  // Pages and sheets slide in: an item is used only once it has come to rest inside the window,
  // as a person would wait for it.
  std::optional<QPointF> settledCentre(const QString& name) {
    auto* item = qobject_cast<QQuickItem*>(waitFor(name));
    if (!item) return std::nullopt;
    const auto centreOf = [item] { return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)); };
    QDeadlineTimer deadline(10000);
    QPointF centre = centreOf();
    for (;;) {
      QTest::qWait(120);
      const QPointF now = centreOf();
      const bool inside = QRectF(QPointF(0, 0), window()->size()).contains(now);
      // A page fading in takes no input yet.
      qreal opacity = 1;
      for (QQuickItem* up = item; up; up = up->parentItem()) opacity *= up->opacity();
      const bool still = now == centre && opacity > 0.99;
      centre = now;
      if ((inside && still) || deadline.hasExpired()) return centre;
    }
  }

  // Scrolls the page that holds `name` so that the item is in view, as a person would.
  void scrollIntoView(const QString& name) {
    auto* item = qobject_cast<QQuickItem*>(waitFor(name));
    if (!item) return;
    for (QQuickItem* up = item->parentItem(); up; up = up->parentItem()) {
      if (!up->inherits("QQuickFlickable")) continue;
      const qreal height = up->height();
      const qreal contentHeight = up->property("contentHeight").toReal();
      const QQuickItem* content = qvariant_cast<QQuickItem*>(up->property("contentItem"));
      if (!content || contentHeight <= height) return;
      const qreal y = item->mapToItem(content, QPointF(0, item->height() / 2)).y();
      up->setProperty("contentY", std::clamp(y - height / 2, 0.0, contentHeight - height));
      QTest::qWait(100);
      return;
    }
  }

  bool click(const QString& name) {
    scrollIntoView(name);
    const auto centre = settledCentre(name);
    if (!centre) return false;
    QTest::mouseClick(window(), Qt::LeftButton, {}, centre->toPoint());
    return true;
  }

  QString singBoxPid() const {
    const qint64 pid = _helper ? _helper->enginePid() : 0;
    return pid > 0 ? QString::number(pid) : QString();
  }

  bool type(const QString& name, const QString& text) {
    QObject* field = waitFor(name);
    return field && field->setProperty("text", text);
  }

  int sigterms() const {
    QFile marks(_dir.filePath(QStringLiteral("sigterm.log")));
    return marks.open(QIODevice::ReadOnly) ? QString::fromUtf8(marks.readAll()).count(QStringLiteral("sigterm")) : 0;
  }

  void switchGroup(const QString& tag, const QString& previousPid, int sigtermsAfter, bool sheetShot) {
    QVERIFY(click(QStringLiteral("homeServerPicker")));
    const QString row = QStringLiteral("serverRow_") + tag;
    QVERIFY2(waitFor(row), qPrintable("no row " + row + " in the server sheet"));
    if (sheetShot) shoot(QStringLiteral("server-sheet"));
    QVERIFY(click(row));
    QObject* overlay = waitFor(QStringLiteral("switchingOverlayText"), 5000);
    QVERIFY2(overlay, "no switching overlay");
    QVERIFY2(overlay->property("text").toString().startsWith(said("Switching to", "Переключение на")),
             qPrintable(overlay->property("text").toString()));
    QVERIFY2(waitForText(QStringLiteral("homeStatusLabel"), said("Connected", "Подключено")),
             qPrintable(textOf(QStringLiteral("homeLastError"))));
    QTRY_VERIFY_WITH_TIMEOUT(!findNamed(window(), QStringLiteral("switchingOverlay")), 20000);
    QVERIFY2(textOf(QStringLiteral("homeLastError")).isEmpty(), qPrintable(textOf(QStringLiteral("homeLastError"))));
    // The tunnel restarted: the earlier sing-box was asked to stop and another one runs.
    const QString pid = singBoxPid();
    QVERIFY2(!pid.isEmpty() && pid != previousPid, qPrintable(previousPid + " -> " + pid));
    QCOMPARE(sigterms(), sigtermsAfter);
  }

  // The window's engine is the real helper, as on Linux; the stand-in's variables go to it.
  void bootClient() {
    QStringList standIn;
    for (const QString& item : QProcessEnvironment::systemEnvironment().toStringList())
      if (item.startsWith(QStringLiteral("SINGBOX_STANDIN_"))) standIn.append(item);
    _helper = std::make_unique<test::HelperProcess>(_dir, QStringLiteral(ORVEX_HELPER_EXE),
                                                    QStringLiteral(ORVEX_HELPER_CONFIG), standIn);
    QVERIFY(_helper->listening());
    const QString socket = _helper->socket();
    const auto engine = [socket]() -> std::unique_ptr<VpnEngine> {
      return std::make_unique<HelperVpnEngine>(std::make_shared<HelperConnection>(socket));
    };
    startClient(
        {.language = _run.language(), .engine = engine, .openUrl = &approveAsTelegramUser, .launcher = _launcher});
  }

  void signInByEmail(const QString& email, bool loginShots) {
    QVERIFY(settledCentre(QStringLiteral("loginTelegramButton")));
    if (loginShots) shoot(QStringLiteral("login-start"));
    QVERIFY2(type(QStringLiteral("loginEmailField"), email), "no e-mail field on the login screen");
    QVERIFY(click(QStringLiteral("loginPrimaryButton")));
    const QString code = _backend.emailCode(email);
    QVERIFY2(!code.isEmpty(), qPrintable(_backend.output()));
    QVERIFY2(type(QStringLiteral("loginCodeField"), code), "no code field after the code was sent");
    if (loginShots) shoot(QStringLiteral("login-code"));
    QVERIFY(click(QStringLiteral("loginPrimaryButton")));
    QVERIFY2(waitFor(QStringLiteral("homePlanet"), 20000), "home did not show after sign-in");
    QVERIFY(settledCentre(QStringLiteral("homePlanet")));
  }

  bool onScreen(const QString& text, int timeoutMs = 10000) {
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
      if (window() && showsText(window()->contentItem(), text)) return true;
      QTest::qWait(50);
    }
    return false;
  }

  std::optional<QString> storedSession() { return orvex::test::runTask(app().services().tokenStore->read()); }

  QString snackText(const QString& name) {
    QObject* bar = findNamed(window(), name);
    return bar && bar->property("shown").toBool() ? bar->property("message").toString() : QString();
  }

  bool waitForSnack(const QString& name, const QString& expected, int timeoutMs = 15000) {
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
      if (snackText(name) == expected) return true;
      QTest::qWait(50);
    }
    return false;
  }

  bool back() {
    if (!router() || !router()->pop()) return false;
    QTest::qWait(500);
    return true;
  }

 private Q_SLOTS:
  void initTestCase() {
    // A start slow enough to be seen, and a record of every stand-in that SIGTERM ended.
    qputenv("SINGBOX_STANDIN_START_DELAY_MS", "1200");
    qputenv("SINGBOX_STANDIN_MARK_FILE", _dir.filePath(QStringLiteral("sigterm.log")).toLocal8Bit());
    setUpClient(QStringLiteral("OrvexProxyEndToEnd"));
    QVERIFY2(_backend.start(QStringLiteral(ORVEX_DEV_BACKEND_PATH)), qPrintable(_backend.output()));
  }

  void cleanupTestCase() {
    shutDownClient();
    _helper.reset();
    _backend.stop();
  }

  void signInConnectSwitchDisconnect() {
    bootClient();
    signInByEmail(QStringLiteral("demo@orvex.test"), true);
    shoot(QStringLiteral("home-disconnected"));
    shootSmallestWindow();

    QVERIFY(click(QStringLiteral("homePlanet")));
    QVERIFY2(waitForText(QStringLiteral("homeStatusLabel"), said("Connected", "Подключено")),
             qPrintable(textOf(QStringLiteral("homeStatusLabel")) + " / " + textOf(QStringLiteral("homeLastError"))));
    const QString firstPid = singBoxPid();
    QVERIFY(!firstPid.isEmpty());
    const QString firstTime = textOf(QStringLiteral("homeSessionTimer"));
    QTest::qWait(2200);
    const QString laterTime = textOf(QStringLiteral("homeSessionTimer"));
    QVERIFY2(!laterTime.isEmpty() && laterTime != firstTime, qPrintable(firstTime + " -> " + laterTime));
    shoot(QStringLiteral("home-connected"));

    // sing-box killed under the client: the home screen says it is reconnecting, and the client
    // brings the tunnel back with a sing-box of its own.
    QVERIFY(::kill(pid_t(firstPid.toLongLong()), SIGKILL) == 0);
    QVERIFY2(waitForText(QStringLiteral("homeStatusLabel"), said("Reconnecting…", "Переподключение…"), 10000),
             qPrintable(textOf(QStringLiteral("homeStatusLabel"))));
    shoot(QStringLiteral("home-reconnecting"));
    QVERIFY2(waitForText(QStringLiteral("homeStatusLabel"), said("Connected", "Подключено")),
             qPrintable(textOf(QStringLiteral("homeStatusLabel")) + " / " + textOf(QStringLiteral("homeLastError"))));
    const QString backPid = singBoxPid();
    QVERIFY2(!backPid.isEmpty() && backPid != firstPid, qPrintable(firstPid + " -> " + backPid));
    QVERIFY2(textOf(QStringLiteral("homeLastError")).isEmpty(), qPrintable(textOf(QStringLiteral("homeLastError"))));

    // Switch group twice: the overlay names the target while the tunnel restarts, each time
    // through a fresh configuration request that carries the device identifier.
    switchGroup(QStringLiteral("stealth"), backPid, 1, true);
    switchGroup(QStringLiteral("fast"), singBoxPid(), 2, false);

    QVERIFY(click(QStringLiteral("homePlanet")));
    QVERIFY(waitForText(QStringLiteral("homeStatusLabel"), said("Disconnected", "Не подключено")));
    QTRY_VERIFY_WITH_TIMEOUT(sigterms() == 3, 10000);

    // And a reconnect in the same run.
    QVERIFY(click(QStringLiteral("homePlanet")));
    QVERIFY2(waitForText(QStringLiteral("homeStatusLabel"), said("Connected", "Подключено")),
             qPrintable(textOf(QStringLiteral("homeStatusLabel")) + " / " + textOf(QStringLiteral("homeLastError"))));
    QVERIFY(click(QStringLiteral("homePlanet")));
    QVERIFY(waitForText(QStringLiteral("homeStatusLabel"), said("Disconnected", "Не подключено")));
    QTRY_VERIFY_WITH_TIMEOUT(sigterms() == 4, 10000);
    // Start-up prefetches ask too, so at least one request per connect and switch.
    QVERIFY(_backend.waitForOutput(QRegularExpression(QStringLiteral("configuration issued"))));
    QVERIFY2(_backend.output().count(QStringLiteral("configuration issued")) >= 4, qPrintable(_backend.output()));

    manageSheetScrollsWithTheWheel();
    if (QTest::currentTestFailed()) return;

    if (!_run.folder.isEmpty()) {
      QVERIFY(click(QStringLiteral("homeManageButton")));
      QVERIFY(waitFor(QStringLiteral("managePrimaryButton")));
      shoot(QStringLiteral("manage-sheet"));
      QTest::keyClick(window(), Qt::Key_Escape);
      QVERIFY(router());
      router()->go(QStringLiteral("/servers"));
      QTest::qWait(3000);  // one measurement pass against the stand-in's listeners
      shoot(QStringLiteral("servers-screen"));
      router()->push(QStringLiteral("/engine-log"));
      QTest::qWait(800);
      shoot(QStringLiteral("engine-log"));
    }
    shutDownClient();
  }

  // The account screens of a Telegram-only account, from the home header's settings button
  // and from the profile tab, with the tunnel up while a connection option changes.
  void settingsSupportLegalProfileAndSignOut() {
    useKeychain(QStringLiteral("OrvexProxyEndToEndWalk"));
    bootClient();
    QVERIFY(click(QStringLiteral("loginTelegramButton")));
    QVERIFY2(waitFor(QStringLiteral("homePlanet"), 30000), qPrintable(_backend.output().right(600)));
    QVERIFY(settledCentre(QStringLiteral("homePlanet")));
    QVERIFY(click(QStringLiteral("homePlanet")));
    QVERIFY2(waitForText(QStringLiteral("homeStatusLabel"), said("Connected", "Подключено")),
             qPrintable(textOf(QStringLiteral("homeLastError"))));
    const QString firstPid = singBoxPid();
    const int sigtermsBefore = sigterms();

    // Settings: full ad block while connected is stored and restarts the tunnel.
    QVERIFY(click(QStringLiteral("headerSettingsButton")));
    QVERIFY(settledCentre(QStringLiteral("settingsAdsBlockRow")));
    shoot(QStringLiteral("settings"));
    QVERIFY(click(QStringLiteral("settingsAdsBlockRowToggle")));
    QTRY_VERIFY_WITH_TIMEOUT(sigterms() == sigtermsBefore + 1, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!singBoxPid().isEmpty() && singBoxPid() != firstPid, 20000);
    QCOMPARE(QSettings(_dir.filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat)
                 .value(QStringLiteral("settings.adsBlock"))
                 .toString(),
             QStringLiteral("true"));
    QVERIFY(_backend.waitForOutput(
        QRegularExpression(QStringLiteral("configuration issued \\(server=[^,]*, ads=block\\)")), 15000));

    // Start at login: the row asks the system for its entry, and the choice is stored once it exists.
    QVERIFY(click(QStringLiteral("settingsStartAtLoginRowToggle")));
    QTRY_COMPARE_WITH_TIMEOUT(startAtLoginEntries, QList<bool>{true}, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(QSettings(_dir.filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat)
                                  .value(QStringLiteral("settings.startAtLogin"))
                                  .toString(),
                              QStringLiteral("true"), 5000);
    QVERIFY(click(QStringLiteral("settingsStartAtLoginRowToggle")));
    QTRY_COMPARE_WITH_TIMEOUT(startAtLoginEntries, (QList<bool>{true, false}), 5000);

    // A legal document from settings, in the interface language.
    QVERIFY(click(QStringLiteral("settingsTermsRow")));
    QVERIFY(waitForText(QStringLiteral("legalTitle"),
                        said("Terms of Service / Public Offer Agreement — Orvex Proxy",
                             "Публичная оферта об оказании услуг доступа к VPN-сервису «Orvex Proxy»")));
    QVERIFY(onScreen(said("1. Parties and acceptance", "1. Стороны и акцепт оферты")));
    shoot(QStringLiteral("legal-terms"));
    QVERIFY(back());

    // Language: every text follows at once, the user stays on the screen.
    QVERIFY(click(QStringLiteral("settingsLanguageRow")));
    QVERIFY(settledCentre(QStringLiteral("languageOption_en")));
    shoot(QStringLiteral("language"));
    const QString other = _run.russian ? QStringLiteral("en") : QStringLiteral("ru");
    QVERIFY(click(QStringLiteral("languageOption_") + other));
    QVERIFY(onScreen(_run.russian ? QStringLiteral("Language") : QStringLiteral("Язык")));
    QVERIFY(findNamed(window(), QStringLiteral("languageOption_en")));
    QVERIFY(back());
    QVERIFY(onScreen(_run.russian ? QStringLiteral("Settings") : QStringLiteral("Настройки")));
    QVERIFY(onScreen(_run.russian ? QStringLiteral("Full Ad Block") : QStringLiteral("Полная блокировка рекламы")));
    QVERIFY(click(QStringLiteral("settingsLanguageRow")));
    QVERIFY(click(QStringLiteral("languageOption_") + _run.language()));
    QVERIFY2(onScreen(said("Language", "Язык")), qPrintable(router()->location()));
    QVERIFY(back());

    // Support: a ticket is sent, its reference shown, and the list brings it back.
    QVERIFY(click(QStringLiteral("settingsSupportRow")));
    QVERIFY(waitFor(QStringLiteral("supportNoTickets")));
    QVERIFY(type(QStringLiteral("supportMessageField"), QStringLiteral("The <b>tunnel</b> drops every evening.")));
    QVERIFY(type(QStringLiteral("supportContactField"), QStringLiteral("@tg_user")));
    QVERIFY(click(QStringLiteral("supportSendButton")));
    QVERIFY(waitFor(QStringLiteral("supportSentCard")));
    const QRegularExpression reference(said("^Reference (OP-\\d+)$", "^Номер (OP-\\d+)$"));
    QTRY_VERIFY_WITH_TIMEOUT(reference.match(textOf(QStringLiteral("supportReference"))).hasMatch(), 10000);
    const QString code = reference.match(textOf(QStringLiteral("supportReference"))).captured(1);
    QVERIFY2(waitFor(QStringLiteral("supportThread_") + code), qPrintable(code));
    QVERIFY(onScreen(QStringLiteral("The <b>tunnel</b> drops every evening.\n\nContact: @tg_user")));
    shoot(QStringLiteral("support-sent"));
    // The direct channel goes to the system; this machine has nothing to open it with.
    QVERIFY(click(QStringLiteral("supportDirectButton")));
    QVERIFY2(waitForSnack(QStringLiteral("supportSnackBar"),
                          QStringLiteral("Could not open ") + ExternalLinks::supportBotUrl()),
             qPrintable(snackText(QStringLiteral("supportSnackBar"))));
    QCOMPARE(_launcher->declined, QStringList{ExternalLinks::supportBotUrl()});
    QVERIFY(back());
    QVERIFY(back());

    // Profile: link an e-mail address with the code the stand-in sent through Telegram.
    router()->go(QStringLiteral("/profile"));
    QVERIFY(settledCentre(QStringLiteral("profileEmailRow")));
    QCOMPARE(textOf(QStringLiteral("profilePlanName")), QStringLiteral("Standard"));
    shoot(QStringLiteral("profile"));
    QVERIFY(click(QStringLiteral("profileEmailRow")));
    const QString address = QStringLiteral("tg.user@orvex.test");
    QVERIFY(type(QStringLiteral("emailDialogAddress"), address));
    shoot(QStringLiteral("profile-email-dialog"));
    QVERIFY(click(QStringLiteral("emailDialogConfirm")));
    const auto sent = _backend.waitForOutput(QRegularExpression(
        QStringLiteral("e-mail link code for tg\\.user@orvex\\.test \\(sent through Telegram\\): (\\d{6})")));
    QVERIFY2(sent, qPrintable(_backend.output().right(600)));
    QVERIFY(type(QStringLiteral("emailDialogCode"), sent->captured(1)));
    QVERIFY(click(QStringLiteral("emailDialogConfirm")));
    QVERIFY(waitForSnack(QStringLiteral("profileSnackBar"), said("Linked", "Почта привязана")));
    QVERIFY(waitFor(QStringLiteral("profileEmailValue")));
    QVERIFY(onScreen(address));

    // Reset devices after its confirmation.
    QVERIFY(click(QStringLiteral("profileResetDevicesRow")));
    QVERIFY(click(QStringLiteral("resetDialogConfirm")));
    QVERIFY(waitForSnack(QStringLiteral("profileSnackBar"), said("Devices reset", "Устройства сброшены")));

    // Sign-out ends on the login screen with no session left in the credential store.
    QVERIFY(storedSession());
    QVERIFY(click(QStringLiteral("profileSignOutButton")));
    QVERIFY(waitFor(QStringLiteral("loginTelegramButton")));
    QCOMPARE(router()->location(), QStringLiteral("/login"));
    QVERIFY(!storedSession());
    shutDownClient();
  }

  void accountWithoutPlanShowsWhy() {
    useKeychain(QStringLiteral("OrvexProxyEndToEndFree"));
    bootClient();
    signInByEmail(QStringLiteral("free@orvex.test"), false);
    QVERIFY(click(QStringLiteral("homePlanet")));
    QVERIFY2(waitForText(QStringLiteral("homeLastError"), QStringLiteral("No active subscription on this account.")),
             qPrintable(textOf(QStringLiteral("homeLastError"))));
    shoot(QStringLiteral("home-no-plan"));
    QCOMPARE(textOf(QStringLiteral("homeStatusLabel")), said("Disconnected", "Не подключено"));

    // The account goes, with its typed confirmation word, and the client is back at the login.
    router()->go(QStringLiteral("/profile"));
    QVERIFY(click(QStringLiteral("profileDeleteButton")));
    QVERIFY(type(QStringLiteral("deleteDialogField"), said("dele", "удал")));
    QCOMPARE(findNamed(window(), QStringLiteral("deleteDialogConfirm"))->property("enabled").toBool(), false);
    QVERIFY(type(QStringLiteral("deleteDialogField"), said(" delete ", " удалить ")));
    QTRY_VERIFY(findNamed(window(), QStringLiteral("deleteDialogConfirm"))->property("enabled").toBool());
    shoot(QStringLiteral("profile-delete-dialog"));
    QVERIFY(click(QStringLiteral("deleteDialogConfirm")));
    QVERIFY(waitFor(QStringLiteral("loginTelegramButton")));
    QVERIFY(_backend.waitForOutput(QRegularExpression(QStringLiteral("account u_free deleted"))));
    QCOMPARE(router()->location(), QStringLiteral("/login"));
    QVERIFY(!storedSession());
    shutDownClient();
  }
};

QTEST_MAIN(TstEndToEnd)
#include "tst_end_to_end.moc"

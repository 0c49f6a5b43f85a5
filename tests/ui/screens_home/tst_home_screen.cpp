// The home screen and its two sheets, driven through the object names the end-to-end test uses,
// over the real VPN, settings and subscription services with a fake backend and engine.
// With ORVEX_HOME_SHOTS=<dir> it also writes screenshots of the screen and both sheets.
#include <QCoro/QCoroQml>
#include <QPointer>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickView>
#include <QTcpServer>
#include <QtTest>

#include <memory>

#include "api/api_exception.h"
#include "app/qml_services.h"
#include "billing/billing_qml.h"
#include "core/one_shot.h"
#include "router/app_router.h"
#include "settings/l10n_bridge.h"
#include "support/fake_kill_switch_backend.h"
#include "support/loopback_listeners.h"
#include "support/signed_in_auth.h"
#include "support/vpn_test_support.h"
#include "unit/billing/billing_fakes.h"
#include "vpn/killswitch/kill_switch.h"
#include "vpn/reconnect.h"
#include "vpn/vpn_service.h"

// Exercises the QML home screen in a real window and checks both what it shows and what the
// services behind it do. Each test calls build(), which joins fakes for the API, engine, billing
// and auth to real services, publishes them to a new QML engine and loads the screen. The test
// then clicks, or drives the services and fakes directly, and reads items back by object name. The
// fixture's members are shared state: killSwitchReason has to be set before build(), and cleanup()
// destroys the whole set after each test or data row. Screen updates may come through the event
// loop, so many expectations poll with the QTRY macros.
Q_IMPORT_QML_PLUGIN(OrvexPlugin)

using namespace orvex;
using test::SteeredAuth;
using namespace orvex::testing;
using State = VpnConnectionState;

// The data tables below use these types as columns, and QTest stores and fetches column values by
// meta-type.
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(orvex::AppLanguage)

namespace {

// The figures give easily traced texts: 30 of 100 GB is shown as "30%", 2 of 5 devices as "2/5".
// The plan name is mixed case because the card is expected to show it in capitals.
AppUser activeUser() {
  AppUser user;
  user.displayName = QStringLiteral("Demo");
  user.isActive = true;
  user.planName = QStringLiteral("Premium");
  user.daysLeft = 12;
  user.trafficUsedGb = 30;
  user.trafficLimitGb = 100;
  user.devicesUsed = 2;
  user.devicesLimit = 5;
  return user;
}

}  // namespace

// Members are declared so that a user comes after what it uses. The services work on the fakes and
// on each other without owning them, so keep that order when adding one, and add it to
// tearDownView() too.
class HomeScreenTest : public QObject {
  Q_OBJECT

  std::unique_ptr<test::FakeVpnApi> vpnApi;
  // This is the VPN engine; the QML one is engineQml.
  std::unique_ptr<test::FakeVpnEngine> engine;
  std::unique_ptr<test::TestSettings> settings;
  std::unique_ptr<VpnService> vpn;
  // Three cases: unset builds no KillSwitch at all, QString() builds one that can install its
  // block, and a text key builds one that reports this reason for being unavailable.
  std::optional<QString> killSwitchReason;
  std::unique_ptr<KillSwitch> killSwitch;
  // Not owned: the backend belongs to killSwitch. Use it only in tests that set killSwitchReason
  // before build().
  test::FakeKillSwitchBackend* killSwitchBackend = nullptr;
  std::unique_ptr<FakeBillingApi> billingApi;
  std::unique_ptr<SteeredAuth> auth;
  std::unique_ptr<SubscriptionService> subscription;
  std::unique_ptr<AppRouter> router;
  std::unique_ptr<QQmlEngine> engineQml;
  std::unique_ptr<QQuickView> view;

  // Null before build() and also when the QML failed to load.
  QQuickItem* screen() const { return view ? view->rootObject() : nullptr; }

  // Depth first, parent before children, so with a repeated name the first match in child order
  // wins. The item must not be null, as it is read at once.
  static QQuickItem* findItem(QQuickItem* item, const QString& name) {
    if (item->objectName() == name) return item;
    for (QQuickItem* child : item->childItems()) {
      if (QQuickItem* found = findItem(child, name)) return found;
    }
    return nullptr;
  }

  // Needs a built view. Gives null when neither search finds the name, and also when the visual
  // search finds an item that is not a T.
  template <typename T = QQuickItem>
  T* find(const QString& name) const {
    // Sheets live in the window's overlay, outside the screen's own tree; repeated rows are
    // reachable only through the visual tree.
    if (T* found = view->contentItem()->findChild<T*>(name)) return found;
    return qobject_cast<T*>(findItem(view->contentItem(), name));
  }

  // A missing item yields a marker with its name instead of a null access, so a failed comparison
  // says which item was absent.
  QString textOf(const QString& name) const {
    QObject* item = find<QObject>(name);
    return item ? item->property("text").toString() : QStringLiteral("<missing %1>").arg(name);
  }

  // Sends the click to the window, not to the item, so whatever lies on top at that point receives
  // it; the overlay test depends on this. The QVERIFY leaves only this helper: the test is marked
  // failed, but the caller carries on.
  void click(QQuickItem* item) {
    QVERIFY(item);
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(view.get(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
  }

  // `covered`: the screen starts hidden, as under a page pushed over it.
  void build(const std::optional<QString>& savedTag = std::nullopt, bool covered = false) {
    // The fakes come first because the services are constructed on them. Tests may still change
    // config, gate or failure after build(), since the service keeps using this same object.
    vpnApi = std::make_unique<test::FakeVpnApi>();
    vpnApi->config = test::sampleVpnConfig();
    engine = std::make_unique<test::FakeVpnEngine>();
    settings = std::make_unique<test::TestSettings>();
    // Saved before VpnService and the screen exist, so both start with the selection already in
    // the settings, as after a restart.
    if (savedTag) test::runTask(settings->settings->setSelectedServerTag(savedTag));
    vpn = std::make_unique<VpnService>(*vpnApi, *settings->settings, *engine);
    billingApi = std::make_unique<FakeBillingApi>();
    auth = std::make_unique<SteeredAuth>();
    subscription = std::make_unique<SubscriptionService>(*billingApi, *auth);
    router = std::make_unique<AppRouter>(auth.get());
    // Without a reason, killSwitch stays null and the screen is loaded with no kill switch.
    if (killSwitchReason) {
      auto backend = std::make_unique<test::FakeKillSwitchBackend>();
      // Taken before the std::move below, which leaves the local pointer empty.
      killSwitchBackend = backend.get();
      // The reason and the setting are both in place before KillSwitch is constructed, so it never
      // sees the switch turned off.
      backend->reason = *killSwitchReason;
      test::runTask(settings->settings->setKillSwitch(true));
      killSwitch =
          std::make_unique<KillSwitch>(*settings->settings, *vpn, std::move(backend), QStringLiteral("203.0.113.7"));
    }
    engineQml = std::make_unique<QQmlEngine>();
    // The module is compiled into the resources, so the engine has to look for imports there;
    // setSource() below uses the same prefix.
    engineQml->addImportPath(QStringLiteral("qrc:/qt/qml"));
    QmlServices services;
    services.publish<SettingsService>(settings->settings.get());
    services.publish<AuthService>(auth.get());
    services.publish<VpnService>(vpn.get());
    services.publish<SubscriptionService>(subscription.get());
    // Null in tests that set no killSwitchReason.
    services.publish<KillSwitch>(killSwitch.get());
    services.publish<AppRouter>(router.get());
    // Has to come before setSource(), because the screen's bindings are first evaluated while it
    // loads.
    services.attachTo(*engineQml);
    // A view given an engine does not own it, so engineQml must outlive the view.
    view = std::make_unique<QQuickView>(engineQml.get(), nullptr);
    // The root item follows the window, so tests change the page size by resizing the view.
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    view->resize(430, 932);
    view->setSource(QUrl(QStringLiteral("qrc:/qt/qml/Orvex/ui/screens/home/HomeScreen.qml")));
    // A load error leaves no root item; the warning puts the QML errors in the test log next to
    // the failures that follow.
    if (view->status() != QQuickView::Ready) qWarning() << view->errors();
    // The root item already exists after setSource(), so it can be hidden before the window is
    // first shown.
    if (covered) screen()->setVisible(false);
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
  }

  // Users go before what they use: the view before its engine, both before the published services,
  // and those before the settings and fakes they work on. Resetting an empty pointer does nothing,
  // so this also works after a build() that stopped halfway.
  void tearDownView() {
    view.reset();
    engineQml.reset();
    router.reset();
    killSwitch.reset();
    // One fixture object runs all tests, so a reason left here would give the next one a kill
    // switch it did not ask for.
    killSwitchReason.reset();
    subscription.reset();
    auth.reset();
    billingApi.reset();
    vpn.reset();
    settings.reset();
    engine.reset();
    vpnApi.reset();
  }

  // Does nothing unless the variable is set, so ordinary runs do not pay for the wait below. The
  // name becomes the file name and must differ between shots, or a later one overwrites an earlier
  // one.
  void shoot(const QString& name) {
    const QString dir = qEnvironmentVariable("ORVEX_HOME_SHOTS");
    if (dir.isEmpty()) return;
    QDir().mkpath(dir);
    // Gives running animations time to finish before the window is grabbed.
    QTest::qWait(900);
    view->grabWindow().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
  }

 private Q_SLOTS:
  // Registers the type that lets QML wait for coroutine results. It has to happen before the first
  // screen loads, and once per run is enough.
  void initTestCase() { QCoro::Qml::registerTypes(); }
  // A binding that feeds itself is re-evaluated until Qt gives up: the screen must have none.
  void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral("Binding loop detected"))); }
  // QTest calls this after each data row too, and also after a failed test.
  void cleanup() { tearDownView(); }

  void signedOutCardShowsNoPlan() {
    build();
    QVERIFY(screen());
    // Polls for the first text only; once it is there the remaining values are expected to be
    // ready and are compared directly.
    QTRY_COMPARE(textOf(QStringLiteral("homePlanTitle")), QStringLiteral("NO ACTIVE PLAN"));
    QCOMPARE(textOf(QStringLiteral("homeStatusLabel")), QStringLiteral("Disconnected"));
    QCOMPARE(find(QStringLiteral("homeSessionTimer"))->isVisible(), false);
    QVERIFY(find(QStringLiteral("homeNoPlanNotice"))->isVisible());
    QCOMPARE(textOf(QStringLiteral("homeUsageText")), QStringLiteral("0 / 0 GB"));
    // Both usage and limit are 0 here, so this also holds the percentage to 0 where a plain
    // division would have no result.
    QCOMPARE(textOf(QStringLiteral("homeUsagePercent")), QStringLiteral("0%"));
    QCOMPARE(find(QStringLiteral("homeUsageFill"))->width(), 0.0);
    QCOMPARE(find(QStringLiteral("homeDevicesTile"))->property("value").toString(), QStringLiteral("0/0"));
    QCOMPARE(find(QStringLiteral("homeRenewalTile"))->property("value").toString(), QStringLiteral("\u2014"));
    QCOMPARE(find(QStringLiteral("homeDaysLeftTile"))->property("value").toString(), QStringLiteral("0"));
    QCOMPARE(find(QStringLiteral("homeStatusPill"))->property("text").toString(), QStringLiteral("INACTIVE"));
    QVERIFY(!find(QStringLiteral("homeLastError"))->isVisible());
    QVERIFY(!find(QStringLiteral("switchingOverlay"))->isVisible());
    QCOMPARE(find(QStringLiteral("homeServerPicker"))->property("tag").toString(), QStringLiteral("auto"));
    shoot(QStringLiteral("home-signed-out"));
  }

  void activeUserCardAndLanguage() {
    build();
    auth->setUser(activeUser());
    QTRY_COMPARE(textOf(QStringLiteral("homePlanTitle")), QStringLiteral("PREMIUM"));
    QCOMPARE(find(QStringLiteral("homeStatusPill"))->property("text").toString(), QStringLiteral("ACTIVE"));
    QVERIFY(!find(QStringLiteral("homeNoPlanNotice"))->isVisible());
    QCOMPARE(textOf(QStringLiteral("homeUsageText")), QStringLiteral("30 / 100 GB"));
    QCOMPARE(textOf(QStringLiteral("homeUsagePercent")), QStringLiteral("30%"));
    QCOMPARE(find(QStringLiteral("homeDevicesTile"))->property("value").toString(), QStringLiteral("2/5"));
    QCOMPARE(find(QStringLiteral("homeDaysLeftTile"))->property("value").toString(), QStringLiteral("12"));
    // activeUser() sets no balance, so the expected number is read from the subscription service,
    // which the text has to agree with.
    QCOMPARE(textOf(QStringLiteral("homeBalanceText")), QStringLiteral("%1 \u20BD").arg(subscription->balanceRub()));
    shoot(QStringLiteral("home-active-en"));
    test::runTask(settings->settings->setAppLanguage(AppLanguage::ru));
    QTRY_COMPARE(textOf(QStringLiteral("homeStatusLabel")), QStringLiteral("Не подключено"));
    // The language has already changed, so the bridge gives the Russian text and the test needs no
    // copy of the translation.
    QCOMPARE(find(QStringLiteral("homeStatusPill"))->property("text").toString(),
             L10nBridge(settings->settings.get()).text("profile.active"));
    shoot(QStringLiteral("home-active-ru"));
  }

  void planetConnectsAndIgnoresTapsWhileBusy() {
    build();
    QQuickItem* planet = find(QStringLiteral("homePlanet"));
    QVERIFY(planet);
    QTRY_VERIFY(planet->property("active").toBool());
    OneShot gate;
    // The fake holds back its answer until the gate fires, which keeps the service in the
    // connecting state long enough to look at it and tap again.
    vpnApi->gate = &gate;
    click(planet);
    QTRY_COMPARE(vpn->status().state, State::connecting);
    QTRY_COMPARE(textOf(QStringLiteral("homeStatusLabel")), QStringLiteral("Connecting…"));
    // Active means the planet accepts a tap: true when idle, false while connecting, true again
    // once connected.
    QVERIFY(!planet->property("active").toBool());
    click(planet);  // ignored: still one request in flight, still connecting
    QCOMPARE(vpnApi->calls.size(), 1);
    gate.fire();
    QTRY_COMPARE(vpn->status().state, State::connected);
    QTRY_COMPARE(textOf(QStringLiteral("homeStatusLabel")), QStringLiteral("Connected"));
    QTRY_VERIFY(find(QStringLiteral("homeSessionTimer"))->isVisible());
    // Holds only because it is read within the first second of the session.
    QCOMPARE(textOf(QStringLiteral("homeSessionTimer")), QStringLiteral("00:00:00"));
    QVERIFY(planet->property("active").toBool());
    shoot(QStringLiteral("home-connected"));
  }

  // The line under the planet says what the kill switch really does, and nothing more.
  void killSwitchLineTellsWhatHolds() {
    // An empty reason is not the same as an unset one: the KillSwitch is built and able to install
    // its block.
    killSwitchReason = QString();
    build();
    QQuickItem* line = find(QStringLiteral("homeKillSwitch"));
    QVERIFY(line);
    QVERIFY(!line->isVisible());
    test::runTask(vpn->connect());
    // Waits until the kill switch has finished reacting to the new state; after that, installed
    // can be read without polling.
    test::runTask(killSwitch->settle());
    QVERIFY(killSwitchBackend->installed);
    // Connected through the tunnel: nothing to say.
    QVERIFY(!line->isVisible());
    // sing-box went away on its own: the block holds, and the user can lift it from here.
    engine->engineStatus = engine_status::disconnected;
    // Changing the fake's status stands for the process ending; this call has the service look at
    // it and notice the drop.
    test::runTask(vpn->syncWithNative());
    QTRY_VERIFY(line->isVisible());
    QCOMPARE(textOf(QStringLiteral("homeKillSwitchText")), QStringLiteral("Internet blocked by the kill switch"));
    shoot(QStringLiteral("home-kill-switch-blocked"));
    click(find(QStringLiteral("homeKillSwitchUnblock")));
    // The click only starts the removal, so both results are polled for.
    QTRY_VERIFY(!killSwitchBackend->installed);
    QTRY_VERIFY(!line->isVisible());
  }

  // After a drop the home screen says "Reconnecting…" while the block holds without asking the user
  // to lift it; a tap on the planet ends the retries and the session.
  void reconnectingShownAndThePlanetEndsIt_data() {
    QTest::addColumn<AppLanguage>("language");
    QTest::addColumn<QString>("reconnecting");
    QTest::addColumn<QString>("disconnected");
    QTest::newRow("English") << AppLanguage::en << QStringLiteral("Reconnecting…") << QStringLiteral("Disconnected");
    QTest::newRow("Russian") << AppLanguage::ru << QStringLiteral("Переподключение…")
                             << QStringLiteral("Не подключено");
  }

  void reconnectingShownAndThePlanetEndsIt() {
    QFETCH(AppLanguage, language);
    QFETCH(QString, reconnecting);
    QFETCH(QString, disconnected);
    killSwitchReason = QString();
    build();
    test::runTask(settings->settings->setAppLanguage(language));
    test::runTask(settings->settings->setAutoReconnect(true));
    ReconnectSchedule schedule;
    // One retry after 100 ms, then the next only 60 s later. The first connect and that retry make
    // two API calls, and the count then stays at 2 while the screen is checked.
    schedule.delays = {std::chrono::milliseconds(100)};
    schedule.steady = std::chrono::seconds(60);
    vpn->setReconnectSchedule(schedule);
    test::runTask(vpn->connect());
    test::runTask(killSwitch->settle());
    // The backend cannot be reached: the attempts fail and the client waits for the next one.
    vpnApi->failure = std::make_exception_ptr(ApiException(QStringLiteral("Network error. Check your connection.")));
    // The API failure is set before the drop. The other way round, the first retry could succeed
    // and there would be no waiting state to see.
    engine->engineStatus = engine_status::disconnected;
    test::runTask(vpn->syncWithNative());
    QTRY_COMPARE(textOf(QStringLiteral("homeStatusLabel")), reconnecting);
    QTRY_COMPARE(vpnApi->calls.size(), 2);
    // Checked again after the failed retry: the text must not change to an error or "Disconnected"
    // between attempts.
    QCOMPARE(textOf(QStringLiteral("homeStatusLabel")), reconnecting);
    QVERIFY(vpn->reconnecting());
    QVERIFY(killSwitchBackend->installed);
    QVERIFY(!find(QStringLiteral("homeKillSwitch"))->isVisible());
    QVERIFY(find(QStringLiteral("homePlanet"))->property("active").toBool());
    // The language code keeps the two data rows from writing to the same file.
    shoot(QStringLiteral("home-reconnecting-") + appLanguageCode(language));

    click(find(QStringLiteral("homePlanet")));
    QTRY_VERIFY(!vpn->reconnecting());
    QTRY_COMPARE(textOf(QStringLiteral("homeStatusLabel")), disconnected);
    test::runTask(killSwitch->settle());
    QVERIFY(!killSwitchBackend->installed);
    // Still the first connect and one retry: the tap ended the session without another request to
    // the backend.
    QCOMPARE(vpnApi->calls.size(), 2);
  }

  void killSwitchWithoutRightsSaysSo() {
    // A text key, not the text itself; the line is expected to show its translation.
    killSwitchReason = QStringLiteral("killswitch.unavailable.rights");
    build();
    QQuickItem* line = find(QStringLiteral("homeKillSwitch"));
    QTRY_VERIFY(line && line->isVisible());
    QCOMPARE(textOf(QStringLiteral("homeKillSwitchText")),
             QStringLiteral("Kill switch · Not active: needs administrator rights"));
    QVERIFY(!find(QStringLiteral("homeKillSwitchUnblock"))->isVisible());
    test::runTask(vpn->connect());
    // An empty history after a connect shows that the backend was not asked to do anything while
    // it reports itself unavailable.
    QCOMPARE(killSwitchBackend->history, QStringList{});
    QVERIFY(line->isVisible());
  }

  void lastErrorShownUnderThePlanet() {
    build();
    vpnApi->failure = std::make_exception_ptr(ApiException(QStringLiteral("Network error. Check your connection.")));
    click(find(QStringLiteral("homePlanet")));
    QTRY_VERIFY(find(QStringLiteral("homeLastError"))->isVisible());
    // Compared with the service's own message, so the wording may change without touching this
    // test. The next check keeps two empty strings from passing as equal.
    QCOMPARE(textOf(QStringLiteral("homeLastError")), vpn->lastError().value_or(QString()));
    QVERIFY(!textOf(QStringLiteral("homeLastError")).isEmpty());
  }

  void switchingOverlayCoversAndSwallowsTaps() {
    build();
    test::runTask(vpn->connect());
    QCOMPARE(vpn->status().state, State::connected);
    OneShot gate;
    // Set only after the first connect has finished, so it holds back the switch and not the
    // connect.
    vpnApi->gate = &gate;
    // Returns while the switch is still running; the gate keeps it there, and with it the overlay.
    vpn->changeServerTo(QStringLiteral("Стелс § 1"));
    QTRY_VERIFY(find(QStringLiteral("switchingOverlay"))->isVisible());
    QVERIFY(textOf(QStringLiteral("switchingOverlayText")).startsWith(QStringLiteral("Switching to ")));
    QCOMPARE(textOf(QStringLiteral("homeStatusLabel")), textOf(QStringLiteral("switchingOverlayText")));
    // Counted with the switch already under way, so a difference afterwards can only come from the
    // tap.
    const int calls = vpnApi->calls.size();
    click(find(QStringLiteral("homePlanet")));
    // Nothing happens when the tap is swallowed, so there is nothing to poll for; the pause gives
    // a wrongly passed tap time to reach the API.
    QTest::qWait(50);
    QCOMPARE(vpnApi->calls.size(), calls);
    shoot(QStringLiteral("home-switching"));
    gate.fire();
    QTRY_VERIFY(!find(QStringLiteral("switchingOverlay"))->isVisible());
  }

  void restoresTheSavedSelection_data() {
    QTest::addColumn<QString>("saved");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<bool>("covered");
    QTest::newRow("catalogue tag") << QStringLiteral("secure") << QStringLiteral("secure") << false;
    // A saved tag the catalogue does not know falls back to "auto".
    QTest::newRow("no catalogue entry") << QStringLiteral("Germany § 3") << QStringLiteral("auto") << false;
    // A screen that exists under another page still takes its start steps.
    QTest::newRow("catalogue tag, covered") << QStringLiteral("secure") << QStringLiteral("secure") << true;
  }
  void restoresTheSavedSelection() {
    QFETCH(QString, saved);
    QFETCH(QString, selected);
    QFETCH(bool, covered);
    build(saved, covered);
    // The wait matters most for the row that expects "auto": that is also the tag shown with
    // nothing saved, so an earlier look would pass before anything was restored.
    QTRY_VERIFY(billingApi->profileCalls > 0);  // the start steps ran
    QCOMPARE(vpn->selectedServer().tag, selected);
  }

  // The pill names the group a saved option belongs to, whether or not the backend's options are
  // known yet, and also when two options belong to one group.
  void serverPillShowsTheSavedGroup_data() {
    QTest::addColumn<std::optional<QString>>("saved");
    QTest::addColumn<bool>("prefetch");
    QTest::addColumn<QString>("shown");
    QTest::newRow("nothing saved") << std::optional<QString>() << true << "auto";
    QTest::newRow("first of two options, before prefetch") << std::optional<QString>("Стелс § 1") << false << "stealth";
    QTest::newRow("first of two options") << std::optional<QString>("Стелс § 1") << true << "stealth";
    // Both options of the group must lead to the same pill, not just the one listed first.
    QTest::newRow("second of two options") << std::optional<QString>("Стелс § 2") << true << "stealth";
    QTest::newRow("single option, before prefetch") << std::optional<QString>("Быстрый") << false << "fast";
    QTest::newRow("catalogue tag") << std::optional<QString>("secure") << false << "secure";
    QTest::newRow("no such group") << std::optional<QString>("Germany § 3") << true << "auto";
  }
  void serverPillShowsTheSavedGroup() {
    QFETCH(std::optional<QString>, saved);
    QFETCH(bool, prefetch);
    QFETCH(QString, shown);
    build(saved);
    // Runs after build(), so the rows without it leave the backend's options unfetched by the test
    // and the group has to be found from the saved tag.
    if (prefetch) test::runTask(vpn->prefetchServers());
    QTRY_VERIFY(billingApi->profileCalls > 0);  // the start steps ran
    const QString tag = find(QStringLiteral("homeServerPicker"))->property("tag").toString();
    QCOMPARE(tag, shown);
    // The screen and the C++ lookup must agree on the group, not just both look plausible.
    QCOMPARE(tag, catalogueServerForTag(*vpn).tag);
  }

  // The pill's latency is the one measured under the saved option, not under its group's
  // selector tag (for the stealth group, the other option).
  void serverPillShowsTheSavedOptionsLatency() {
    QTcpServer answering;
    QVERIFY(answering.listen(QHostAddress::LocalHost));
    // With one port that accepts and one that refuses, only the first option can have a latency,
    // so the pill shows which tag it was measured under.
    const int refusing = test::closedLoopbackPort();
    build(QStringLiteral("Стелс § 1"));
    nlohmann::ordered_json config = test::sampleVpnConfig(QStringLiteral("127.0.0.1"), refusing);
    // Only the first option moves to the answering port; the second is appended after this loop
    // and stays on the refusing one.
    for (auto& outbound : config["outbounds"]) {
      if (outbound["tag"] == "Стелс § 1") outbound["server_port"] = answering.serverPort();
    }
    nlohmann::ordered_json second = {{"type", "trojan"},
                                     {"tag", "Стелс § 2"},
                                     {"server", "127.0.0.1"},
                                     {"server_port", refusing},
                                     {"password", "p"}};
    config["outbounds"].push_back(second);
    vpnApi->config = config;
    test::runTask(vpn->prefetchServers());
    // The premise of the test: the group resolves to the second option, which has no latency. A
    // pill that went by the group would have nothing to show.
    QCOMPARE(vpn->selectorTagForServer(QStringLiteral("stealth")), QStringLiteral("Стелс § 2"));
    const auto measured = test::runTask(vpn->pingServerTag(QStringLiteral("Стелс § 1")));
    QVERIFY(measured);
    QVERIFY(!test::runTask(vpn->pingServerTag(QStringLiteral("Стелс § 2"))));
    QTRY_COMPARE(find(QStringLiteral("homeServerPicker"))->property("latency").toInt(), *measured);
  }

  // The page the shell leaves above its bottom bar: at the smallest window (360 x 640) the plan
  // card's lower half with the balance pill lies below it unless the screen scrolls.
  void lowerCardReachableAtEverySize_data() {
    QTest::addColumn<QSize>("page");
    QTest::addColumn<bool>("scrolls");
    // 640 minus 554 leaves 86 pixels for the bottom bar. The last column says whether the pill
    // starts out of view.
    QTest::newRow("smallest window") << QSize(360, 554) << true;
    QTest::newRow("smallest width, default height") << QSize(360, 794) << false;
    QTest::newRow("default window") << QSize(430, 794) << false;
    QTest::newRow("wide and short") << QSize(1000, 554) << true;
    QTest::newRow("tall") << QSize(430, 1400) << false;
  }
  void lowerCardReachableAtEverySize() {
    QFETCH(QSize, page);
    QFETCH(bool, scrolls);
    build();
    auth->setUser(activeUser());
    view->resize(page);
    QTRY_COMPARE(screen()->size(), QSizeF(page));
    QQuickItem* pill = find(QStringLiteral("homeBalancePill"));
    QVERIFY(pill);
    // A function, not a stored rectangle, because the pill moves during the entrance and while
    // scrolling.
    const auto pillRect = [&] { return pill->mapRectToScene(QRectF(0, 0, pill->width(), pill->height())); };
    const auto pillOnScreen = [&] { return pillRect().top() >= 0 && pillRect().bottom() <= view->height(); };
    // Once the card's entrance has played.
    QTRY_VERIFY(pill->isVisible());
    // Climbs from the button to the nearest ancestor with a "progress" property; reading a
    // property that does not exist gives a null value, which keeps the loop going.
    QQuickItem* entrance = find(QStringLiteral("homeManageButton"));
    while (entrance && entrance->property("progress").isNull()) entrance = entrance->parentItem();
    QVERIFY(entrance);
    // Until the entrance reaches 1.0 the card may still be moving, and the position stored below
    // would not be its resting place.
    QTRY_COMPARE(entrance->property("progress").toDouble(), 1.0);
    const QRectF settled = pillRect();
    QCOMPARE(pillOnScreen(), !scrolls);

    // The mouse wheel, turned down as far as it goes.
    const QPoint centre(view->width() / 2, view->height() / 2);
    // The events are made by hand, so they carry their own times: 120 ms apart, from 1120 to 3400,
    // like separate turns of a wheel.
    ulong timestamp = 1000;
    // Twenty notches of 120 units make 2400 in all, meant to run well past the end of the page; a
    // negative y turns the wheel down.
    for (int i = 0; i < 20; ++i) {
      QWheelEvent wheel(centre, view->mapToGlobal(centre), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                        Qt::NoScrollPhase, false);
      wheel.setTimestamp(timestamp += 120);
      QCoreApplication::sendEvent(view.get(), &wheel);
      QTest::qWait(20);
    }
    QTRY_VERIFY2(pillOnScreen(), "the balance pill cannot be scrolled into view");
    // A screen that fits stays where it was.
    if (!scrolls) QCOMPARE(pillRect(), settled);
    // The whole card's bottom edge too.
    QQuickItem* card = find(QStringLiteral("homeManageButton"));
    QTRY_VERIFY(card->mapToScene(QPointF(0, card->height())).y() <= view->height());

    // And it works there: its tap opens the balance page.
    click(pill);
    QTRY_COMPARE(router->location(), QStringLiteral("/balance"));
  }

  void manageSheetRowsAndAutoRenew() {
    build();
    AppProfile profile;
    // With a daily price of 12, a balance of 2500 lasts 2500 / 12 = 208.3 days, which the sheet
    // shows as "~208 days".
    profile.balanceRub = 2500;
    AppPlan plan;
    plan.active = true;
    plan.name = QStringLiteral("Premium");
    plan.daysLeft = 12;
    plan.trafficUsedGb = 30;
    plan.trafficLimitGb = 100;
    plan.devicesUsed = 2;
    plan.devicesLimit = 5;
    plan.autoRenew = true;
    plan.dailyPriceRub = 12;
    profile.plan = plan;
    // Captures a copy, so each refresh gets the same profile whatever happens to the local one.
    billingApi->profile = [profile] { return profile; };
    auth->setUser(activeUser());
    // Loads the profile before the sheet is opened, because the cover row is decided at that
    // moment.
    test::runTask(subscription->refreshFromBackend());
    QCOMPARE(subscription->autoRenew(), true);

    view->resize(430, 1200);  // the whole sheet on screen
    click(find(QStringLiteral("homeManageButton")));
    QTRY_VERIFY(find(QStringLiteral("manageAutoRenewSwitch")));
    QQuickItem* cover = find(QStringLiteral("manageBalanceCoverRow"));
    QVERIFY(cover && cover->isVisible());
    QCOMPARE(cover->property("value").toString(), QStringLiteral("~208 days"));
    QCOMPARE(find(QStringLiteral("managePrimaryButton"))->property("text").toString(), QStringLiteral("RENEW PLAN"));
    shoot(QStringLiteral("home-manage-sheet"));

    // Switching off follows at once; the cover row was decided when the sheet opened.
    click(find(QStringLiteral("manageAutoRenewSwitch")));
    QTRY_COMPARE(find(QStringLiteral("manageAutoRenewSwitch"))->property("value").toBool(), false);
    QCOMPARE(subscription->autoRenew(), false);
    // The whole list is compared: exactly one request, carrying false. A repeated or reverted
    // change would show up here.
    QTRY_COMPARE(billingApi->autoRenewValues, QList<bool>{false});
    QVERIFY(find(QStringLiteral("manageBalanceCoverRow"))->isVisible());

    click(find(QStringLiteral("manageTopUpButton")));
    // A closed sheet may be destroyed or only hidden; both count as closed.
    QTRY_VERIFY(!find(QStringLiteral("manageAutoRenewSwitch")) ||
                !find(QStringLiteral("manageAutoRenewSwitch"))->isVisible());
  }

  void manageSheetWithoutPlanOffersPremium() {
    build();
    click(find(QStringLiteral("homeManageButton")));
    QTRY_VERIFY(find(QStringLiteral("managePrimaryButton")));
    QCOMPARE(find(QStringLiteral("managePrimaryButton"))->property("text").toString(), QStringLiteral("GET PLAN"));
    // Without a plan the same button leads to the purchase page with the premium plan named in the
    // path.
    QCOMPARE(find(QStringLiteral("managePrimaryButton"))->property("path").toString(),
             QStringLiteral("/subscription?plan=premium"));
    QVERIFY(!find(QStringLiteral("manageBalanceCoverRow"))->isVisible());
  }

  void serverSheetListsEveryGroupAndSelects() {
    build();
    test::runTask(vpn->prefetchServers());
    click(find(QStringLiteral("homeServerPicker")));
    for (const char* tag : {"auto", "fast", "mobile", "secure", "stealth", "maxStealth"}) {
      // The tag doubles as the failure message, so a missing row is named in the log.
      QTRY_VERIFY2(find(QStringLiteral("serverRow_") + QLatin1String(tag)), tag);
    }
    QVERIFY(find(QStringLiteral("serverRow_auto"))->property("selected").toBool());
    shoot(QStringLiteral("home-server-sheet"));
    // "secure" is not offered by the backend: choosing it only changes the selection.
    click(find(QStringLiteral("serverRow_secure")));
    QTRY_COMPARE(vpn->selectedServer().tag, QStringLiteral("secure"));
    // The saved tag is still empty, so this choice lasts for the session only.
    QCOMPARE(settings->settings->selectedServerTag(), std::optional<QString>());
    QTRY_VERIFY(!find(QStringLiteral("serverRow_secure")) || !find(QStringLiteral("serverRow_secure"))->isVisible());
  }

  // What users see is measured: the sheet's first opening in a run measures the visible groups,
  // its refresh measures them again, and it leads on to the servers screen.
  void serverSheetMeasuresAndLeadsOn() {
    build();
    auth->setUser(activeUser());
    QTcpServer endpoint;
    QVERIFY(endpoint.listen(QHostAddress::LocalHost));
    int accepted = 0;
    QObject::connect(&endpoint, &QTcpServer::newConnection, &endpoint, [&] {
      // One signal may stand for several waiting connections, so the loop takes them until none is
      // left; counting signals instead could fall short.
      while (QTcpSocket* socket = endpoint.nextPendingConnection()) {
        ++accepted;
        socket->deleteLater();
      }
    });
    // Replaces the config from build(), so the prefetch below picks up the listening endpoint.
    vpnApi->config = test::sampleVpnConfig(QStringLiteral("127.0.0.1"), endpoint.serverPort());
    test::runTask(vpn->prefetchServers());
    click(find(QStringLiteral("homeServerPicker")));
    QTRY_VERIFY(find(QStringLiteral("serverSheetRefresh")));
    // "Быстрый" (the fast group) has the listening endpoint: three connects.
    QTRY_COMPARE(accepted, 3);
    // Zero is allowed, because a loopback connect can take less than a millisecond.
    QVERIFY(vpn->measuredPing(QStringLiteral("Быстрый")) >= 0);
    click(find(QStringLiteral("serverSheetRefresh")));
    // The counter is not reset: 3 from the opening plus 3 from the refresh.
    QTRY_COMPARE(accepted, 6);
    QVERIFY(find(QStringLiteral("serverSheetAllServers"))->isVisible());
    shoot(QStringLiteral("home-server-sheet-measured-en"));
    test::runTask(settings->settings->setAppLanguage(AppLanguage::ru));
    QTRY_COMPARE(find(QStringLiteral("serverSheetAllServers"))->property("accessibleName").toString(),
                 QStringLiteral("Все серверы"));
    shoot(QStringLiteral("home-server-sheet-measured-ru"));
    click(find(QStringLiteral("serverSheetAllServers")));
    QTRY_COMPARE(router->location(), QStringLiteral("/servers"));
    // A second opening in the same run measures nothing by itself.
    click(find(QStringLiteral("homeServerPicker")));
    QTRY_VERIFY(find(QStringLiteral("serverSheetRefresh")) && find(QStringLiteral("serverSheetRefresh"))->isVisible());
    // A measurement that must not come cannot be polled for, so the test leaves it time to show up
    // and then expects the count to be still 6.
    QTest::qWait(300);
    QCOMPARE(accepted, 6);
  }

  // The service notifies every second while connected; the open sheet's rows must live through
  // that, or a press that spans a tick is lost.
  void serverSheetRowsSurviveTheSessionTicks() {
    build();
    click(find(QStringLiteral("homePlanet")));
    QTRY_COMPARE(vpn->status().state, State::connected);
    click(find(QStringLiteral("homeServerPicker")));
    QTRY_VERIFY(find(QStringLiteral("serverRow_stealth")));
    // QPointer turns null when the item is destroyed, so a rebuilt row is noticed without touching
    // freed memory.
    QPointer<QQuickItem> row = find(QStringLiteral("serverRow_stealth"));
    const QString before = textOf(QStringLiteral("homeSessionTimer"));
    // A changed timer text proves that at least one tick has reached the screen while the sheet
    // was open.
    QTRY_VERIFY_WITH_TIMEOUT(textOf(QStringLiteral("homeSessionTimer")) != before, 5000);
    QVERIFY(row);
    // The name must still lead to the same object, not to a second row created beside the old one.
    QCOMPARE(find(QStringLiteral("serverRow_stealth")), row.data());
  }
};

// Supplies main() with an application object. The moc include after it is needed because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(HomeScreenTest)
#include "tst_home_screen.moc"

// The tray against the real VPN service and the stand-in sing-box as a real child process. The
// offscreen platform has no system tray, so the tray is told that one exists where a test needs
// it; the icon is then created but shown nowhere. Route commands only go to a recording runner.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QtTest>

#include "support/signed_in_auth.h"
#include "app/desktop_tray.h"
#include "auth/auth_service.h"
#include "router/app_router.h"
#include "settings/settings_service.h"
#include "support/fake_kill_switch_backend.h"
#include "support/vpn_test_support.h"
#include "vpn/engine/vpn_engine_linux.h"
#include "vpn/killswitch/kill_switch.h"
#include "vpn/vpn_server.h"
#include "vpn/vpn_service.h"

using namespace orvex;

Q_DECLARE_METATYPE(orvex::AppLanguage)

namespace {

const QString kStandIn = QStringLiteral(ORVEX_SINGBOX_STANDIN);

bool alive(qint64 pid) {
  if (pid <= 0) return false;
  QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
  return cmdline.open(QIODevice::ReadOnly) && !cmdline.readAll().isEmpty();
}

// The real service over the real Linux driver, whose sing-box is the stand-in.
struct Client {
  Client() {
    LinuxSingBoxOptions options = test::standInEngineOptions(root, kStandIn);
    options.termGrace = std::chrono::milliseconds(1500);
    driver = std::make_unique<VpnEngineLinux>(options, std::make_shared<test::RecordingCommandRunner>());
    vpn = std::make_unique<VpnService>(api, *settings.settings, *driver);
    window.resize(200, 200);
    window.show();
  }
  ~Client() {
    tray.reset();
    vpn.reset();
    driver.reset();
  }
  void makeTray(bool trayAvailable) {
    tray = std::make_unique<DesktopTray>(*vpn, *settings.settings, nullptr, &window, trayAvailable);
  }
  QTemporaryDir root;
  test::FakeVpnApi api;
  test::TestSettings settings;
  std::unique_ptr<VpnEngineLinux> driver;
  std::unique_ptr<VpnService> vpn;
  QQuickWindow window;
  std::unique_ptr<DesktopTray> tray;
};

using test::SignedInAuth;

QImage imageOf(const QIcon& icon) {
  return icon.pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
}

}  // namespace

class TestDesktopTray : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void init() {
    qunsetenv("SINGBOX_STANDIN_EXIT_AFTER_START_MS");
    QGuiApplication::setQuitOnLastWindowClosed(true);
  }

  // Closing the window hides it and the tunnel keeps running; Quit leaves through the normal
  // exit, which ends sing-box.
  void closeHidesToTrayAndQuitEndsTheEngine() {
    Client client;
    client.makeTray(true);
    QVERIFY(client.tray->active());
    QSignalSpy notices(client.tray.get(), &DesktopTray::noticeShown);
    QSignalSpy quit(client.tray.get(), &DesktopTray::quitRequested);
    test::runTask(client.vpn->connect());
    QCOMPARE(client.vpn->status().state, VpnConnectionState::connected);
    const qint64 pid = client.driver->processId();
    QVERIFY(alive(pid));

    QVERIFY(client.window.isVisible());
    QSignalSpy closing(&client.window, &QQuickWindow::closing);
    client.window.close();
    QVERIFY(!client.window.isVisible());
    // Hidden, not closed: the window and its scene stay for the way back.
    QCOMPARE(closing.count(), 0);
    QVERIFY(!QGuiApplication::quitOnLastWindowClosed());
    QTest::qWait(500);
    QVERIFY(alive(pid));
    QCOMPARE(client.vpn->status().state, VpnConnectionState::connected);
    QCOMPARE(notices.count(), 1);
    QCOMPARE(notices.at(0).at(0).value<DesktopNotice>().title, QStringLiteral("OrvexProxy is still running"));

    // Back from the tray, and closed again: no second note.
    client.tray->showAction()->trigger();
    QVERIFY(client.window.isVisible());
    client.window.close();
    QVERIFY(!client.window.isVisible());
    QCOMPARE(notices.count(), 1);

    client.tray->quitAction()->trigger();
    QCOMPARE(quit.count(), 1);
    // What the entry point does on quit: the services and the engine go with the application.
    client.tray.reset();
    client.vpn.reset();
    client.driver.reset();
    QVERIFY(!alive(pid));
  }

  // The engine log entry brings a hidden window back on the log page, from wherever it was.
  void engineLogEntryOpensThePage_data() {
    QTest::addColumn<QString>("from");
    QTest::newRow("home") << QStringLiteral("/home");
    QTest::newRow("servers") << QStringLiteral("/servers");
    QTest::newRow("terms") << QStringLiteral("/legal/terms");
  }

  void engineLogEntryOpensThePage() {
    QFETCH(QString, from);
    Client client;
    client.makeTray(true);
    SignedInAuth auth;
    AppRouter router(&auth, from);
    AppRouter::published = &router;
    QCOMPARE(router.location(), from);
    client.window.close();
    QVERIFY(!client.window.isVisible());

    client.tray->engineLogAction()->trigger();
    QVERIFY(client.window.isVisible());
    QCOMPARE(router.location(), QStringLiteral("/engine-log"));
    QVERIFY(router.error().isEmpty());
    // A second press keeps one page; back leads to where the user was.
    client.tray->engineLogAction()->trigger();
    AppRouter::published = nullptr;
    QVERIFY(router.pop());
    QCOMPARE(router.location(), from);
  }

  // No tray: nothing is created, and closing the window closes it as before.
  void withoutATrayCloseStillCloses() {
    Client client;
    client.makeTray(false);
    QVERIFY(!client.tray->active());
    QVERIFY(!client.tray->trayIcon());
    QSignalSpy closing(&client.window, &QQuickWindow::closing);
    client.window.close();
    QVERIFY(!client.window.isVisible());
    QVERIFY(QGuiApplication::quitOnLastWindowClosed());
    QCOMPARE(closing.count(), 1);
  }

  // The menu's first entry makes the same call as the home screen's button, in both directions,
  // and the texts, tooltip and icon follow the state in the chosen language.
  void menuFollowsAndDrivesTheConnection_data() {
    QTest::addColumn<AppLanguage>("language");
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("English") << AppLanguage::en << QStringList{"Connect",   "Disconnect",   "Show window", "Quit",
                                                               "Connected", "Disconnected", "Engine log"};
    QTest::newRow("Russian") << AppLanguage::ru << QStringList{"Подключить", "Отключить",     "Показать окно", "Выйти",
                                                               "Подключено", "Не подключено", "Журнал движка"};
  }

  void menuFollowsAndDrivesTheConnection() {
    QFETCH(AppLanguage, language);
    QFETCH(QStringList, texts);
    Client client;
    test::runTask(client.settings.settings->setAppLanguage(language));
    client.makeTray(true);
    QCOMPARE(client.tray->menu()->actions().first(), client.tray->connectAction());
    QCOMPARE(client.tray->connectAction()->text(), texts[0]);
    QCOMPARE(client.tray->showAction()->text(), texts[2]);
    QCOMPARE(client.tray->quitAction()->text(), texts[3]);
    QCOMPARE(client.tray->engineLogAction()->text(), texts[6]);
    QVERIFY2(client.tray->toolTip().contains(texts[5]), qPrintable(client.tray->toolTip()));
    const QImage offIcon = imageOf(client.tray->trayIcon()->icon());
    QVERIFY(!offIcon.isNull());

    client.tray->connectAction()->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(client.vpn->status().state, VpnConnectionState::connected, 10000);
    const qint64 pid = client.driver->processId();
    QVERIFY(alive(pid));
    QCOMPARE(client.tray->connectAction()->text(), texts[1]);
    const QString tip = client.tray->toolTip();
    QVERIFY2(tip.contains(texts[4]), qPrintable(tip));
    // In the interface language, as the home screen names it.
    QVERIFY2(tip.contains(serverName(language, *client.vpn->status().server)), qPrintable(tip));
    QVERIFY(imageOf(client.tray->trayIcon()->icon()) != offIcon);

    client.tray->connectAction()->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(client.vpn->status().state, VpnConnectionState::disconnected, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!alive(pid), 10000);
    QCOMPARE(client.tray->connectAction()->text(), texts[0]);
    QCOMPARE(imageOf(client.tray->trayIcon()->icon()), offIcon);
  }

  // sing-box ending on its own while connected is announced at once, only with the setting on.
  void droppedTunnelIsAnnounced_data() {
    QTest::addColumn<bool>("notificationsOn");
    QTest::newRow("notifications on") << true;
    QTest::newRow("notifications off") << false;
  }

  void droppedTunnelIsAnnounced() {
    QFETCH(bool, notificationsOn);
    qputenv("SINGBOX_STANDIN_EXIT_AFTER_START_MS", "300");
    Client client;
    test::runTask(client.settings.settings->setNotifications(notificationsOn));
    client.makeTray(true);
    QSignalSpy notices(client.tray.get(), &DesktopTray::noticeShown);
    QSignalSpy dropped(client.vpn.get(), &VpnService::tunnelDropped);
    test::runTask(client.vpn->connect());
    QCOMPARE(client.vpn->status().state, VpnConnectionState::connected);
    QTRY_COMPARE_WITH_TIMEOUT(dropped.count(), 1, 5000);
    QCOMPARE(client.vpn->status().state, VpnConnectionState::disconnected);
    QCOMPARE(notices.count(), notificationsOn ? 1 : 0);
    if (notificationsOn)
      QCOMPARE(notices.at(0).at(0).value<DesktopNotice>().title, QStringLiteral("VPN connection lost"));
    QCOMPARE(client.tray->connectAction()->text(), QStringLiteral("Connect"));
  }

  // While the kill switch blocks after a drop, the tray says so and offers the home screen's
  // "Unblock", which the drop notice points to; it lifts the block and the entry goes.
  void blockedStateAndUnblock_data() {
    QTest::addColumn<AppLanguage>("language");
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("English") << AppLanguage::en
                             << QStringList{"Internet blocked by the kill switch", "Unblock", "Disconnected",
                                            "choose Unblock"};
    QTest::newRow("Russian") << AppLanguage::ru
                             << QStringList{"Интернет заблокирован Kill Switch", "Разблокировать", "Не подключено",
                                            "«Разблокировать»"};
  }

  void blockedStateAndUnblock() {
    QFETCH(AppLanguage, language);
    QFETCH(QStringList, texts);
    qputenv("SINGBOX_STANDIN_EXIT_AFTER_START_MS", "300");
    Client client;
    test::runTask(client.settings.settings->setAppLanguage(language));
    test::runTask(client.settings.settings->setKillSwitch(true));
    auto owned = std::make_unique<test::FakeKillSwitchBackend>();
    test::FakeKillSwitchBackend* backend = owned.get();
    KillSwitch killSwitch(*client.settings.settings, *client.vpn, std::move(owned), QStringLiteral("203.0.113.7"));
    client.makeTray(true);
    client.tray->setKillSwitch(&killSwitch);
    QSignalSpy notices(client.tray.get(), &DesktopTray::noticeShown);
    QAction* unblock = client.tray->unblockAction();
    QVERIFY(!unblock->isVisible());

    test::runTask(client.vpn->connect());
    QCOMPARE(client.vpn->status().state, VpnConnectionState::connected);
    QVERIFY(backend->installed);
    QVERIFY(!unblock->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(client.vpn->status().state, VpnConnectionState::disconnected, 5000);
    QVERIFY(killSwitch.blocking());
    QCOMPARE(notices.count(), 1);
    const QString body = notices.at(0).at(0).value<DesktopNotice>().message;
    QVERIFY2(body.contains(texts[3]), qPrintable(body));
    QVERIFY2(client.tray->toolTip().contains(texts[0]), qPrintable(client.tray->toolTip()));
    QVERIFY(client.tray->menu()->actions().contains(unblock));
    QVERIFY(unblock->isVisible());
    QVERIFY(unblock->isEnabled());
    QCOMPARE(unblock->text(), texts[1]);

    unblock->trigger();
    test::runTask(killSwitch.settle());
    QVERIFY(!backend->installed);
    QVERIFY(!unblock->isVisible());
    QVERIFY2(client.tray->toolTip().contains(texts[2]), qPrintable(client.tray->toolTip()));
    client.tray.reset();
  }
};

QTEST_MAIN(TestDesktopTray)
#include "tst_desktop_tray.moc"

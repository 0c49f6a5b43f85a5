// The tray against the real VPN service, whose engine is the real orvexproxy-helper (run as an
// unprivileged user) with the stand-in sing-box as its real child process, as the window on Linux
// has it. The offscreen platform has no system tray, so the tray is told that one exists where a
// test needs it; the icon is then created but shown nowhere.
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

#include <csignal>

#include "app/desktop_tray.h"
#include "auth/auth_service.h"
#include "router/app_router.h"
#include "settings/settings_service.h"
#include "support/fake_kill_switch_backend.h"
#include "support/helper_process_linux.h"
#include "support/signed_in_auth.h"
#include "support/vpn_test_support.h"
#include "vpn/engine/vpn_engine_helper_linux.h"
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

// The real service over the helper, whose sing-box is the stand-in. The stand-in's variables of
// the moment go to the helper it starts with.
QStringList standInVariables() {
  QStringList variables;
  for (const QString& item : QProcessEnvironment::systemEnvironment().toStringList())
    if (item.startsWith(QStringLiteral("SINGBOX_STANDIN_"))) variables.append(item);
  return variables;
}

struct Client {
  Client() : helper(root, QStringLiteral(ORVEX_HELPER_EXE), QStringLiteral(ORVEX_HELPER_CONFIG), standInVariables()) {
    driver = std::make_unique<HelperVpnEngine>(std::make_shared<HelperConnection>(helper.socket()));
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
  test::HelperProcess helper;
  test::FakeVpnApi api;
  test::TestSettings settings;
  std::unique_ptr<HelperVpnEngine> driver;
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
    const qint64 pid = client.helper.enginePid();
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
    // The window's connection closes with it, and the helper ends the window's tunnel.
    QTRY_VERIFY_WITH_TIMEOUT(!alive(pid), 10000);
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
    client.tray->setRouter(&router);
    QCOMPARE(router.location(), from);
    client.window.close();
    QVERIFY(!client.window.isVisible());

    client.tray->engineLogAction()->trigger();
    QVERIFY(client.window.isVisible());
    QCOMPARE(router.location(), QStringLiteral("/engine-log"));
    QVERIFY(router.error().isEmpty());
    // A second press keeps one page; back leads to where the user was.
    client.tray->engineLogAction()->trigger();
    client.tray->setRouter(nullptr);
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
    const qint64 pid = client.helper.enginePid();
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

  // The tooltip names the group the home screen's picker shows, in the interface language, also
  // while a tunnel chosen on the sheet runs.
  void tooltipNamesWhatHomeShows_data() {
    QTest::addColumn<AppLanguage>("language");
    QTest::addColumn<QString>("chosenTag");  // "" for Auto
    QTest::addColumn<bool>("connect");
    QTest::addColumn<QString>("name");
    QTest::newRow("Stealth connected") << AppLanguage::en << QStringLiteral("Стелс § 1") << true << "Stealth";
    QTest::newRow("Stealth connected, Russian") << AppLanguage::ru << QStringLiteral("Стелс § 1") << true << "Стелс";
    QTest::newRow("Fast chosen, disconnected") << AppLanguage::en << QStringLiteral("Быстрый") << false << "Fast";
    QTest::newRow("Auto connected") << AppLanguage::en << QString() << true << "Auto";
  }

  void tooltipNamesWhatHomeShows() {
    QFETCH(AppLanguage, language);
    QFETCH(QString, chosenTag);
    QFETCH(bool, connect);
    QFETCH(QString, name);
    Client client;
    test::runTask(client.settings.settings->setAppLanguage(language));
    client.makeTray(true);
    test::runTask(client.vpn->prefetchServers());
    test::runTask(client.vpn->changeServer(chosenTag.isEmpty() ? std::nullopt : std::optional<QString>(chosenTag)));
    if (connect) {
      test::runTask(client.vpn->connect());
      QCOMPARE(client.vpn->status().state, VpnConnectionState::connected);
    }
    const QStringList lines = client.tray->toolTip().split(u'\n');
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[2], name);
    QCOMPARE(client.tray->trayIcon()->toolTip(), client.tray->toolTip());
  }

  // The menu's server groups are the sheet's: the same groups, order, names and checked one,
  // before and after the backend named its options; choosing one does what the sheet does.
  void serverMenuFollowsTheSheet_data() {
    QTest::addColumn<AppLanguage>("language");
    QTest::addColumn<QStringList>("allGroups");
    QTest::addColumn<QStringList>("offered");
    QTest::newRow("English") << AppLanguage::en
                             << QStringList{"Auto", "Fast", "Mobile", "Secure", "Stealth", "Max Stealth"}
                             << QStringList{"Auto", "Fast", "Stealth"};
    QTest::newRow("Russian") << AppLanguage::ru
                             << QStringList{"Авто", "Быстрый", "Мобильный", "Защищённый", "Стелс", "Макс Стелс"}
                             << QStringList{"Авто", "Быстрый", "Стелс"};
  }

  void serverMenuFollowsTheSheet() {
    QFETCH(AppLanguage, language);
    QFETCH(QStringList, allGroups);
    QFETCH(QStringList, offered);
    Client client;
    test::runTask(client.settings.settings->setAppLanguage(language));
    client.makeTray(true);
    QMenu* menu = client.tray->serverMenu();
    QVERIFY(client.tray->menu()->actions().contains(menu->menuAction()));
    QCOMPARE(menu->title(), language == AppLanguage::en ? QStringLiteral("Server") : QStringLiteral("Сервер"));
    const auto shown = [menu] {
      QStringList texts;
      for (QAction* action : menu->actions()) texts << action->text() + (action->isChecked() ? "*" : "");
      return texts;
    };
    const auto modelTexts = [&client] {
      QStringList texts;
      for (const tray::ServerItem& item : client.tray->model().servers) texts << item.text + (item.checked ? "*" : "");
      return texts;
    };
    // No options from the backend yet: every group, Auto chosen.
    QStringList expected = allGroups;
    expected[0] += u'*';
    QCOMPARE(modelTexts(), expected);
    QCOMPARE(shown(), expected);

    test::runTask(client.vpn->prefetchServers());
    expected = offered;
    expected[0] += u'*';
    QCOMPARE(modelTexts(), expected);
    QCOMPARE(shown(), expected);

    // Chosen with the tunnel down: stored for the next connect, as the sheet's choice is.
    menu->actions()[2]->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(client.settings.settings->selectedServerTag().value_or(QString()),
                              QStringLiteral("Стелс § 2"), 3000);
    QCOMPARE(shown(), (QStringList{offered[0], offered[1], offered[2] + u'*'}));
    QCOMPARE(client.tray->toolTip().split(u'\n').value(2), offered[2]);
    QCOMPARE(client.vpn->status().state, VpnConnectionState::disconnected);

    // A second click on the checked group leaves it checked; nothing restarts.
    menu->actions()[2]->trigger();
    QCOMPARE(shown(), (QStringList{offered[0], offered[1], offered[2] + u'*'}));

    // With the tunnel up, the choice restarts it on the new group; the groups are closed meanwhile.
    test::runTask(client.vpn->connect());
    const qint64 before = client.helper.enginePid();
    QSignalSpy switching(client.vpn.get(), &VpnService::changed);
    bool closedWhileSwitching = false;
    QObject::connect(client.vpn.get(), &VpnService::changed, menu, [&] {
      if (client.vpn->switchingTo() && !menu->isEnabled()) closedWhileSwitching = true;
    });
    menu->actions()[0]->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(!client.vpn->switchingTo() && client.vpn->status().state == VpnConnectionState::connected,
                             10000);
    QVERIFY(closedWhileSwitching);
    QVERIFY(menu->isEnabled());
    QVERIFY(!client.settings.settings->selectedServerTag());
    QVERIFY(client.helper.enginePid() != before);
    QCOMPARE(client.api.calls.last().serverTag, std::nullopt);
    QCOMPARE(shown(), (QStringList{offered[0] + u'*', offered[1], offered[2]}));
  }

  // sing-box (the stand-in) ends on its own: the tray says "Reconnecting…" and offers to end it,
  // a new sing-box comes up, and the tunnel is back. When the new one ends as soon as it came up
  // too, the retries stop and the service says why.
  void reconnectsAfterSingBoxExits_data() {
    QTest::addColumn<bool>("keepsDropping");
    QTest::newRow("one drop") << false;
    QTest::newRow("drops again right after coming up") << true;
  }

  void reconnectsAfterSingBoxExits() {
    QFETCH(bool, keepsDropping);
    using namespace std::chrono_literals;
    // The helper's sing-box takes the stand-in's variables it was started with: one that keeps
    // dropping is told so; a single drop is sing-box ended under the helper.
    if (keepsDropping) qputenv("SINGBOX_STANDIN_EXIT_AFTER_START_MS", "400");
    Client client;
    test::runTask(client.settings.settings->setAutoReconnect(true));
    ReconnectSchedule schedule;
    schedule.delays = {300ms};
    schedule.steady = 300ms;
    client.vpn->setReconnectSchedule(schedule);
    client.makeTray(true);
    QStringList tips;
    QObject::connect(client.vpn.get(), &VpnService::changed, client.tray.get(), [&] {
      const QString state = client.tray->toolTip().split(u'\n').value(1);
      if (tips.isEmpty() || tips.last() != state) tips << state;
    });
    QSignalSpy notices(client.tray.get(), &DesktopTray::noticeShown);
    test::runTask(client.vpn->connect());
    const qint64 first = client.helper.enginePid();
    QVERIFY(alive(first));
    if (!keepsDropping) QCOMPARE(::kill(pid_t(first), SIGKILL), 0);

    QTRY_VERIFY_WITH_TIMEOUT(client.vpn->reconnecting(), 5000);
    QCOMPARE(client.tray->toolTip().split(u'\n').value(1), QStringLiteral("Reconnecting…"));
    QCOMPARE(client.tray->connectAction()->text(), QStringLiteral("Disconnect"));
    QVERIFY(client.tray->connectAction()->isEnabled());
    QCOMPARE(notices.count(), 1);
    QCOMPARE(notices.at(0).at(0).value<DesktopNotice>().message,
             QStringLiteral("The tunnel stopped without your request. Reconnecting…"));
    QVERIFY(!alive(first));

    QTRY_COMPARE_WITH_TIMEOUT(client.vpn->status().state, VpnConnectionState::connected, 10000);
    const qint64 second = client.helper.enginePid();
    QVERIFY(second != first);
    QVERIFY(alive(second));
    if (!keepsDropping) {
      QVERIFY(!client.vpn->reconnecting());
      QTest::qWait(800);
      QCOMPARE(client.vpn->status().state, VpnConnectionState::connected);
      QCOMPARE(tips.join(u'|'), QStringList({"Connecting…", "Connected", "Reconnecting…", "Connected"}).join(u'|'));
      test::runTask(client.vpn->disconnect());
      QTRY_VERIFY_WITH_TIMEOUT(!alive(second), 10000);
      return;
    }
    QTRY_VERIFY_WITH_TIMEOUT(
        client.vpn->status().state == VpnConnectionState::disconnected && !client.vpn->reconnecting(), 10000);
    QVERIFY(!alive(second));
    QVERIFY2(client.vpn->lastError().value_or(QString()).contains(QStringLiteral("stopped reconnecting")),
             qPrintable(client.vpn->lastError().value_or(QString())));
    QTest::qWait(800);
    QCOMPARE(client.api.calls.size(), 2);
    QCOMPARE(tips, (QStringList{"Connecting…", "Connected", "Reconnecting…", "Connected", "Disconnected"}));
    // The second drop is announced as a drop, then the end of the retries with why.
    QCOMPARE(notices.count(), 3);
    QCOMPARE(notices.at(2).at(0).value<DesktopNotice>().title, QStringLiteral("Reconnecting stopped"));
    QCOMPARE(client.tray->connectAction()->text(), QStringLiteral("Connect"));
  }
};

QTEST_MAIN(TestDesktopTray)
#include "tst_desktop_tray.moc"

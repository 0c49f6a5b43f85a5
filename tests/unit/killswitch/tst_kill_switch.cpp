// When the block goes up and comes down, driven by the VPN service's session and the option.
#include <QDeadlineTimer>
#include <QSignalSpy>
#include <QtTest>

#include "api/api_exception.h"
#include "app/kill_switch_wiring.h"
#include "core/async.h"
#include "platform/system_resume.h"
#include "support/fake_kill_switch_backend.h"
#include "support/signed_in_auth.h"
#include "support/vpn_test_support.h"
#include "vpn/killswitch/kill_switch.h"
#include "vpn/reconnect.h"
#include "vpn/vpn_service.h"

using namespace orvex;
using State = VpnConnectionState;

namespace {

struct Rig {
  explicit Rig(bool option, QString reason = {}, bool refuse = false) {
    auto owned = std::make_unique<test::FakeKillSwitchBackend>();
    backend = owned.get();
    backend->reason = std::move(reason);
    backend->refuse = refuse;
    backend->resolvers = {QHostAddress(QStringLiteral("192.0.2.53"))};
    test::runTask(settings.settings->setKillSwitch(option));
    killSwitch =
        std::make_unique<KillSwitch>(*settings.settings, service, std::move(owned), QStringLiteral("203.0.113.7"));
    QObject::connect(&service, &VpnService::statusEmitted, &service, [this](const VpnStatus& status) {
      // What the system held at each step of the session.
      seen.append(
          QStringLiteral("%1:%2").arg(vpnConnectionStateName(status.state), backend->installed ? "blocked" : "open"));
    });
  }
  void settle() { test::runTask(killSwitch->settle()); }
  template <typename T>
  void run(QCoro::Task<T> task) {
    test::runTask(std::move(task));
    settle();
  }
  // sing-box found gone by the next synchronisation: the service goes idle and tells of the drop.
  void drop() {
    engine.engineStatus = engine_status::disconnected;
    run(service.syncWithNative());
  }
  // Lets the event loop run until the suspended backend has an operation waiting.
  bool backendWaits() {
    QDeadlineTimer deadline(3000);
    while (backend->waiting() == 0 && !deadline.hasExpired()) QTest::qWait(5);
    return backend->waiting() > 0;
  }

  test::FakeVpnApi api;
  test::FakeVpnEngine engine;
  test::TestSettings settings;
  VpnService service{api, *settings.settings, engine};
  test::FakeKillSwitchBackend* backend = nullptr;
  std::unique_ptr<KillSwitch> killSwitch;
  QStringList seen;
};

}  // namespace

class TestKillSwitch : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void holdsFromConnectToTheUsersDisconnect() {
    Rig r(true);
    r.run(r.service.connect());
    QVERIFY(r.backend->installed);
    QVERIFY(r.killSwitch->engaged());
    QVERIFY(!r.killSwitch->blocking());
    QCOMPARE(r.backend->lastExceptions.apiAddresses, QList<QHostAddress>{QHostAddress(QStringLiteral("203.0.113.7"))});
    QCOMPARE(r.backend->lastExceptions.resolvers, QList<QHostAddress>{QHostAddress(QStringLiteral("192.0.2.53"))});

    // Restarts for a changed option or server keep the block up all the way through.
    r.seen.clear();
    r.run(r.service.reapplyConnectionOptions());
    r.run(r.service.changeServer(QStringLiteral("fast")));
    QCOMPARE(r.service.status().state, State::connected);
    QVERIFY(!r.backend->history.contains(QStringLiteral("lift")));
    QVERIFY(!r.seen.join(u' ').contains(QStringLiteral("open")));

    // sing-box ends on its own: the service goes idle, the block stays.
    r.engine.engineStatus = engine_status::disconnected;
    r.run(r.service.syncWithNative());
    QCOMPARE(r.service.status().state, State::disconnected);
    QVERIFY(r.backend->installed);
    QVERIFY(r.killSwitch->blocking());

    // A reconnect is still the same session; the user's disconnect ends it.
    r.run(r.service.connect());
    QVERIFY(r.backend->installed);
    r.run(r.service.disconnect());
    QVERIFY(!r.backend->installed);
    QVERIFY(!r.killSwitch->engaged());
    QCOMPARE(r.backend->history.last(), QStringLiteral("lift"));
  }

  void optionOffNeverTouchesTheSystem() {
    Rig r(false);
    r.run(r.service.connect());
    r.run(r.service.restart());
    r.engine.engineStatus = engine_status::disconnected;
    r.run(r.service.syncWithNative());
    r.run(r.service.connect());
    r.run(r.service.disconnect());
    QCOMPARE(r.backend->history, QStringList{});
    QVERIFY(!r.killSwitch->blocking());
  }

  void failedConnectKeepsTheBlockUntilReleased() {
    Rig r(true);
    r.api.failure = std::make_exception_ptr(ApiException(QStringLiteral("Not found"), 404));
    r.run(r.service.connect());
    QCOMPARE(r.service.status().state, State::disconnected);
    QVERIFY(r.killSwitch->blocking());
    // No tunnel to stop: the home screen's release is the user's own disconnect here.
    r.killSwitch->release();
    r.settle();
    QVERIFY(!r.backend->installed);
    QVERIFY(!r.killSwitch->blocking());
  }

  void togglingTheOption() {
    Rig r(false);
    r.run(r.service.connect());
    QVERIFY(!r.backend->installed);
    // On during a session: it protects the rest of it.
    r.run(r.settings.settings->setKillSwitch(true));
    QVERIFY(r.backend->installed);
    // Off: lifted at once, tunnel or not.
    r.run(r.settings.settings->setKillSwitch(false));
    QVERIFY(!r.backend->installed);
    r.run(r.service.disconnect());
    // On while idle: nothing until the next connect.
    r.run(r.settings.settings->setKillSwitch(true));
    QVERIFY(!r.backend->installed);
    r.run(r.service.connect());
    QVERIFY(r.backend->installed);
  }

  void neverClaimsWhatItCannotEnforce_data() {
    QTest::addColumn<bool>("option");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("refuse");
    QTest::addColumn<bool>("engaged");
    QTest::addColumn<bool>("unenforced");
    QTest::addColumn<QString>("noteKey");
    QTest::newRow("enforced") << true << QString() << false << true << false << QString();
    QTest::newRow("no rights") << true << "killswitch.unavailable.rights" << false << false << true
                               << "killswitch.unavailable.rights";
    QTest::newRow("no nft") << true << "killswitch.unavailable.tool" << false << false << true
                            << "killswitch.unavailable.tool";
    QTest::newRow("system refused") << true << QString() << true << false << true << "killswitch.failed";
    QTest::newRow("option off, no rights")
        << false << "killswitch.unavailable.rights" << false << false << false << QString();
  }
  void neverClaimsWhatItCannotEnforce() {
    QFETCH(bool, option);
    QFETCH(QString, reason);
    QFETCH(bool, refuse);
    QFETCH(bool, engaged);
    QFETCH(bool, unenforced);
    QFETCH(QString, noteKey);
    Rig r(option, reason, refuse);
    r.run(r.service.connect());
    QCOMPARE(r.killSwitch->enforceable(), reason.isEmpty());
    QCOMPARE(r.killSwitch->engaged(), engaged);
    QCOMPARE(r.backend->installed, engaged);
    QCOMPARE(r.killSwitch->unenforced(), unenforced);
    QCOMPARE(r.killSwitch->noteKey(), noteKey);
    if (!reason.isEmpty()) QCOMPARE(r.backend->history, QStringList{});
  }

  void leftoverAtStart_data() {
    QTest::addColumn<bool>("option");
    QTest::addColumn<bool>("autoConnect");
    QTest::addColumn<bool>("kept");
    QTest::newRow("both on: kept for the launch connect") << true << true << true;
    QTest::newRow("auto-connect off") << true << false << false;
    QTest::newRow("option off") << false << true << false;
    QTest::newRow("both off") << false << false << false;
  }
  void leftoverAtStart() {
    QFETCH(bool, option);
    QFETCH(bool, autoConnect);
    QFETCH(bool, kept);
    Rig r(option);
    test::runTask(r.settings.settings->setAutoConnect(autoConnect));
    r.backend->installed = true;
    test::runTask(r.killSwitch->adoptLeftover());
    r.settle();
    QCOMPARE(r.backend->installed, kept);
    QCOMPARE(r.killSwitch->blocking(), kept);
    if (!kept) return;
    // The launch connect re-plans it without a gap; the user's disconnect lifts it.
    r.run(r.service.connect());
    QCOMPARE(r.backend->history, QStringList{QStringLiteral("engage")});
    r.run(r.service.disconnect());
    QVERIFY(!r.backend->installed);
  }

  // A block whose client still runs (another session's, another user's) is not this client's:
  // at start, at connect and at quit it stays as it is, and the settings row says why. Once that
  // client is gone, this one engages its own at the next look.
  void secondClientLeavesALiveBlockAlone_data() {
    QTest::addColumn<bool>("autoConnect");
    QTest::newRow("auto-connect on") << true;
    QTest::newRow("auto-connect off") << false;
  }
  void secondClientLeavesALiveBlockAlone() {
    QFETCH(bool, autoConnect);
    Rig r(true);
    r.killSwitch->setWatchPeriod(std::chrono::milliseconds(20));
    test::runTask(r.settings.settings->setAutoConnect(autoConnect));
    const QString theirs =
        QStringLiteral("orvexproxy owner=1 pid=999 start=77 uid=1001 id=0123456789abcdef0123456789abcdef");
    bool otherRuns = true;
    r.killSwitch->setStartTimeOf([&otherRuns](qint64 pid) -> std::optional<quint64> {
      if (pid == 999 && otherRuns) return 77;
      return std::nullopt;
    });
    r.backend->installed = true;
    r.backend->record = theirs;
    test::runTask(r.killSwitch->adoptLeftover());
    r.settle();
    QVERIFY(r.backend->installed);
    QCOMPARE(r.backend->history, QStringList{});
    QVERIFY(!r.killSwitch->engaged());

    r.run(r.service.connect());
    QCOMPARE(r.backend->record, theirs);
    QCOMPARE(r.backend->history, QStringList{});
    QCOMPARE(r.killSwitch->noteKey(), KillSwitch::kForeignKey);
    r.killSwitch->liftBeforeQuit();
    QVERIFY(r.backend->installed);
    QCOMPARE(r.backend->record, theirs);
    QCOMPARE(r.backend->history, QStringList{});
  }

  void ownBlockReplacesALeftoverOnceItsClientIsGone() {
    Rig r(true);
    r.killSwitch->setWatchPeriod(std::chrono::milliseconds(20));
    const QString theirs = QStringLiteral("orvexproxy owner=1 pid=999 start=77 id=0123456789abcdef0123456789abcdef");
    bool otherRuns = true;
    r.killSwitch->setStartTimeOf([&otherRuns](qint64 pid) -> std::optional<quint64> {
      if (pid == 999 && otherRuns) return 77;
      return std::nullopt;
    });
    r.backend->installed = true;
    r.backend->record = theirs;
    r.run(r.service.connect());
    QCOMPARE(r.backend->history, QStringList{});
    otherRuns = false;
    QTRY_VERIFY_WITH_TIMEOUT(r.killSwitch->engaged(), 2000);
    r.settle();
    QCOMPARE(r.backend->history, QStringList{QStringLiteral("engage")});
    QCOMPARE(r.backend->record, r.killSwitch->ownRecord());
    QCOMPARE(r.killSwitch->noteKey(), QString());
  }

  // The watch compares the record, not only the name: a block that is there under another record
  // (emptied, replaced by another's plan) is put back; its own passes every look.
  void watchPutsBackAReplacedBlock() {
    Rig r(true);
    r.killSwitch->setWatchPeriod(std::chrono::milliseconds(20));
    r.run(r.service.connect());
    const QString first = r.killSwitch->ownRecord();
    QVERIFY(killswitch::parseOwnerRecord(first).has_value());
    QCOMPARE(r.backend->record, first);
    QTest::qWait(100);
    QCOMPARE(r.backend->history, QStringList{QStringLiteral("engage")});

    r.backend->record.clear();
    QTRY_VERIFY_WITH_TIMEOUT(r.backend->history.size() == 2, 2000);
    r.settle();
    QVERIFY(r.backend->installed);
    QVERIFY(!r.backend->record.isEmpty() && r.backend->record != first);
    QCOMPARE(r.backend->record, r.killSwitch->ownRecord());
    QVERIFY(r.killSwitch->engaged());
  }

  // `--disable-kill-switch`: a leftover goes; a block whose client runs stays unless an
  // administrator adds --force.
  void recoveryFlag_data() {
    QTest::addColumn<QString>("record");
    QTest::addColumn<bool>("force");
    QTest::addColumn<bool>("administrator");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<bool>("lifted");
    const QString running = QStringLiteral("orvexproxy owner=1 pid=999 start=77 id=0123456789abcdef0123456789abcdef");
    const QString gone = QStringLiteral("orvexproxy owner=1 pid=998 start=77 id=0123456789abcdef0123456789abcdef");
    QTest::newRow("leftover of an ended client") << gone << false << false << 0 << true;
    QTest::newRow("a block of an older client, no record") << QString() << false << false << 0 << true;
    QTest::newRow("its client runs") << running << false << true << 1 << false;
    QTest::newRow("its client runs, --force without the rights") << running << true << false << 1 << false;
    QTest::newRow("its client runs, --force by an administrator") << running << true << true << 0 << true;
  }
  void recoveryFlag() {
    QFETCH(QString, record);
    QFETCH(bool, force);
    QFETCH(bool, administrator);
    QFETCH(int, exitCode);
    QFETCH(bool, lifted);
    test::FakeKillSwitchBackend backend;
    backend.installed = true;
    backend.record = record;
    RecoveryOptions options;
    options.force = force;
    options.administrator = administrator;
    options.startTimeOf = [](qint64 pid) -> std::optional<quint64> {
      if (pid == 999) return 77;
      return std::nullopt;
    };
    QCOMPARE(runKillSwitchRecovery(backend, options), exitCode);
    QCOMPARE(!backend.installed, lifted);
  }

  // A re-plan the system refuses leaves the earlier block in force: the note says so, and never
  // that the kill switch is not active.
  void refusedReplanShowsTheEarlierBlockHolds() {
    Rig r(true);
    r.run(r.service.connect());
    r.engine.engineStatus = engine_status::disconnected;
    r.run(r.service.syncWithNative());
    QVERIFY(r.killSwitch->blocking());
    r.backend->refuse = true;
    r.run(r.service.connect());
    QCOMPARE(r.backend->history.count(QStringLiteral("engage")), 2);
    QVERIFY(r.backend->installed);
    QVERIFY(r.killSwitch->engaged());
    QVERIFY(!r.killSwitch->unenforced());
    QCOMPARE(r.killSwitch->noteKey(), KillSwitch::kKeptKey);
    // Accepted at the next re-plan: the note goes.
    r.backend->refuse = false;
    r.engine.engineStatus = engine_status::disconnected;
    r.run(r.service.syncWithNative());
    r.run(r.service.connect());
    QCOMPARE(r.killSwitch->noteKey(), QString());
  }

  // Something outside removes the block (a flush of the ruleset, the firewall service restarting, a
  // security suite): it is put back; when the system refuses that, the home screen says so.
  void removedBlockIsPutBack() {
    Rig r(true);
    r.killSwitch->setWatchPeriod(std::chrono::milliseconds(20));
    r.run(r.service.connect());
    QVERIFY(r.backend->installed);
    r.backend->installed = false;
    QTRY_VERIFY_WITH_TIMEOUT(r.backend->installed, 3000);
    QVERIFY(r.killSwitch->engaged());
    QCOMPARE(r.killSwitch->noteKey(), QString());

    r.backend->refuse = true;
    r.backend->installed = false;
    QTRY_COMPARE_WITH_TIMEOUT(r.killSwitch->noteKey(), KillSwitch::kLostKey, 3000);
    QVERIFY(!r.killSwitch->engaged());
    QVERIFY(r.killSwitch->unenforced());
    // Tried again at every look: once the system accepts, it holds again.
    r.backend->refuse = false;
    QTRY_VERIFY_WITH_TIMEOUT(r.backend->installed, 3000);
    QTRY_COMPARE_WITH_TIMEOUT(r.killSwitch->noteKey(), QString(), 3000);
    QVERIFY(r.killSwitch->engaged());

    // After the user's disconnect nothing is looked for or put back.
    r.run(r.service.disconnect());
    QVERIFY(!r.backend->installed);
    r.backend->history.clear();
    QTest::qWait(200);
    QCOMPARE(r.backend->history, QStringList{});
  }

  void quitLeavesNoBlock_data();
  void quitLeavesNoBlock();
  void reconnectWaitsForTheReplan();
  void wakeAndNetworkChangeReplan_data();
  void wakeAndNetworkChangeReplan();
  void dropNoticeFollowsWhatWillHold_data();
  void dropNoticeFollowsWhatWillHold();
  void signOutAndFailedRestore_data();
  void signOutAndFailedRestore();
  void blockHoldsWhileReconnecting_data();
  void blockHoldsWhileReconnecting();

  void quitLifts() {
    Rig r(true);
    r.run(r.service.connect());
    r.killSwitch->liftBeforeQuit();
    QVERIFY(!r.backend->installed);
    QVERIFY(!r.killSwitch->engaged());
  }

  // Windows' end of session emits aboutToQuit and then ends the process inside exec(): the lift
  // has to happen in that signal, not after exec() returns.
  void applicationQuitLiftsWithinTheEventLoop() {
    Rig r(true);
    r.run(r.service.connect());
    QVERIFY(r.backend->installed);
    r.killSwitch->liftWhenApplicationQuits();
    bool liftedWhenQuitting = false;
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, r.killSwitch.get(),
                     [&r, &liftedWhenQuitting] { liftedWhenQuitting = !r.backend->installed; });
    QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
    QCoreApplication::exec();
    QVERIFY(liftedWhenQuitting);
    QVERIFY(!r.killSwitch->engaged());
  }
};

// Whatever was under way when the user quit, no block outlives the client: an engage or a leftover
// check that finishes after the quit (nft completing after the process is gone) must not leave
// a table.
void TestKillSwitch::quitLeavesNoBlock_data() {
  QTest::addColumn<QString>("moment");
  QTest::addColumn<bool>("liftRuns");
  QTest::newRow("during the session's first engage") << "connect" << true;
  QTest::newRow("before the leftover check answers") << "leftover" << true;
  QTest::newRow("during a re-plan of a block that is up") << "replan" << true;
  QTest::newRow("while a release lifts it") << "release" << true;
  QTest::newRow("with nothing installed or under way") << "idle" << false;
}

void TestKillSwitch::quitLeavesNoBlock() {
  QFETCH(QString, moment);
  QFETCH(bool, liftRuns);
  Rig r(true);
  test::runTask(r.settings.settings->setAutoConnect(true));
  if (moment == u"connect") {
    r.backend->suspend = true;
    startWithoutWaiting(r.service.connect(), QStringLiteral("[test]"));
    QVERIFY(r.backendWaits());
  } else if (moment == u"leftover") {
    r.backend->installed = true;
    r.backend->suspend = true;
    startWithoutWaiting(r.killSwitch->adoptLeftover(), QStringLiteral("[test]"));
    QVERIFY(r.backendWaits());
  } else if (moment == u"replan" || moment == u"release") {
    r.run(r.service.connect());
    QVERIFY(r.backend->installed);
    r.backend->suspend = true;
    if (moment == u"replan")
      r.killSwitch->replan();
    else
      r.killSwitch->release();
    QVERIFY(r.backendWaits());
  }
  const QStringList before = r.backend->history;

  r.killSwitch->liftBeforeQuit();
  QVERIFY(!r.backend->installed);
  QVERIFY(!r.killSwitch->engaged());
  QCOMPARE(r.backend->history.mid(before.size()).contains(QStringLiteral("lift")), liftRuns);
  // What still waited finishes now, as a child left running would after the process is gone.
  r.backend->resume();
  QTest::qWait(50);
  QVERIFY(!r.backend->installed);
  // Nothing re-installs it later either.
  r.killSwitch->replan();
  test::runTask(r.settings.settings->setKillSwitch(false));
  test::runTask(r.settings.settings->setKillSwitch(true));
  QTest::qWait(50);
  QVERIFY(!r.backend->installed);
  QCOMPARE(r.backend->waiting(), 0);
}

// A reconnect while blocked: the request for the configuration leaves only once the table with the
// resolvers and API addresses of now is in place; before it, the request would meet the old block.
void TestKillSwitch::reconnectWaitsForTheReplan() {
  Rig r(true);
  r.run(r.service.connect());
  r.drop();
  QVERIFY(r.killSwitch->blocking());
  QCOMPARE(r.api.calls.size(), 1);

  const QList<QHostAddress> moved{QHostAddress(QStringLiteral("198.51.100.53"))};
  r.backend->resolvers = moved;
  r.backend->suspend = true;
  startWithoutWaiting(r.service.connect(), QStringLiteral("[test]"));
  QVERIFY(r.backendWaits());
  QCOMPARE(r.service.status().state, State::connecting);
  QCOMPARE(r.api.calls.size(), 1);

  r.backend->resume();
  QTRY_COMPARE_WITH_TIMEOUT(r.service.status().state, State::connected, 3000);
  QCOMPARE(r.api.calls.size(), 2);
  QCOMPARE(r.backend->lastExceptions.resolvers, moved);

  // A disconnect while the re-plan runs wins: no request leaves for it.
  r.drop();
  startWithoutWaiting(r.service.connect(), QStringLiteral("[test]"));
  QVERIFY(r.backendWaits());
  startWithoutWaiting(r.service.disconnect(), QStringLiteral("[test]"));
  r.backend->suspend = false;
  r.backend->resume();
  QTRY_VERIFY_WITH_TIMEOUT(!r.backend->installed, 3000);
  QCOMPARE(r.api.calls.size(), 2);
  QCOMPARE(r.service.status().state, State::disconnected);
}

// After a wake or a network change a block that is up is installed again with the resolvers of
// now; with none up nothing is touched.
void TestKillSwitch::wakeAndNetworkChangeReplan_data() {
  QTest::addColumn<bool>("wake");
  QTest::newRow("woke from sleep") << true;
  QTest::newRow("network changed") << false;
}

void TestKillSwitch::wakeAndNetworkChangeReplan() {
  QFETCH(bool, wake);
  Rig r(true);
  SystemClocks clocks;
  SystemResumeWatch watch([&clocks] { return clocks; });
  watch.check();
  wireKillSwitch(*r.killSwitch, nullptr, r.service, &watch);
  const auto happen = [&] {
    if (!wake) {
      Q_EMIT watch.networkChanged();
      return;
    }
    clocks.sinceBootMs += 60000;
    watch.check();
  };

  happen();
  r.settle();
  QCOMPARE(r.backend->history, QStringList{});

  r.run(r.service.connect());
  r.drop();
  const QList<QHostAddress> moved{QHostAddress(QStringLiteral("198.51.100.53"))};
  r.backend->resolvers = moved;
  happen();
  r.settle();
  QCOMPARE(r.backend->history, (QStringList{QStringLiteral("engage"), QStringLiteral("engage")}));
  QCOMPARE(r.backend->lastExceptions.resolvers, moved);
  QVERIFY(r.killSwitch->blocking());
}

// The notice of a drop says "blocked" only when the block will hold, not when it is up for the
// last moments before a lift already under way.
void TestKillSwitch::dropNoticeFollowsWhatWillHold_data() {
  QTest::addColumn<QString>("before");
  QTest::addColumn<bool>("notice");
  QTest::newRow("block holding") << "" << true;
  QTest::newRow("released just before") << "release" << false;
  QTest::newRow("option turned off just before") << "option off" << false;
}

void TestKillSwitch::dropNoticeFollowsWhatWillHold() {
  QFETCH(QString, before);
  QFETCH(bool, notice);
  Rig r(true);
  QSignalSpy blocked(r.killSwitch.get(), &KillSwitch::blockedAfterDrop);
  r.run(r.service.connect());
  r.backend->suspend = true;
  if (before == u"release") r.killSwitch->release();
  if (before == u"option off") startWithoutWaiting(r.settings.settings->setKillSwitch(false), QStringLiteral("[test]"));
  if (!before.isEmpty()) QVERIFY(r.backendWaits());
  r.engine.engineStatus = engine_status::disconnected;
  test::runTask(r.service.syncWithNative());
  QCOMPARE(blocked.count(), notice ? 1 : 0);
  r.backend->resume();
  r.settle();
  QCOMPARE(r.backend->installed, notice);
  QCOMPARE(r.killSwitch->blocking(), notice);
}

// One rule after a sign-out: it ends the session as the user's disconnect does (tunnel stopped,
// block lifted), so no drop and no "blocked" notice can follow it. A restore that fails at start
// is no sign-out: a block kept from a crash stays, with its "Unblock".
void TestKillSwitch::signOutAndFailedRestore_data() {
  QTest::addColumn<QString>("situation");
  QTest::addColumn<bool>("blockStays");
  QTest::newRow("sign-out while connected") << "connected" << false;
  QTest::newRow("sign-out while blocked after a drop") << "blocked" << false;
  QTest::newRow("restore failed with a block kept from a crash") << "restore failed" << true;
}

void TestKillSwitch::signOutAndFailedRestore() {
  QFETCH(QString, situation);
  QFETCH(bool, blockStays);
  Rig r(true);
  test::SteeredAuth auth;
  wireKillSwitch(*r.killSwitch, &auth, r.service, nullptr);
  QSignalSpy blocked(r.killSwitch.get(), &KillSwitch::blockedAfterDrop);
  if (situation == u"restore failed") {
    test::runTask(r.settings.settings->setAutoConnect(true));
    r.backend->installed = true;
    test::runTask(r.killSwitch->adoptLeftover());
    QVERIFY(r.killSwitch->blocking());
    // The profile could not be fetched: signed out, the token kept for the next start.
    auth.setUser(std::nullopt);
  } else {
    auth.setUser(AppUser{});
    r.run(r.service.connect());
    if (situation == u"blocked") r.drop();
    test::runTask(auth.signOut());
  }
  QTRY_VERIFY_WITH_TIMEOUT(r.service.status().state == State::disconnected, 3000);
  r.settle();
  QCOMPARE(r.backend->installed, blockStays);
  QCOMPARE(r.killSwitch->blocking(), blockStays);
  // sing-box ending now is no drop of a session: nothing is announced, nothing is blocked.
  const int dropsBefore = blocked.count();
  r.drop();
  QCOMPARE(blocked.count(), dropsBefore);
  QCOMPARE(r.backend->installed, blockStays);
  if (blockStays) {
    r.killSwitch->release();
    r.settle();
    QVERIFY(!r.backend->installed);
  }
}

// Reconnecting after a drop is the same session: the block holds through every attempt and the
// user is not asked to act ("Unblock") meanwhile. The user's disconnect between two attempts and a
// sign-out end the session and lift it; the option turned off leaves the block as after a drop
// without retries.
void TestKillSwitch::blockHoldsWhileReconnecting_data() {
  QTest::addColumn<QString>("end");
  QTest::addColumn<bool>("blockStays");
  QTest::newRow("user's disconnect") << "disconnect" << false;
  QTest::newRow("sign-out") << "sign-out" << false;
  QTest::newRow("option turned off") << "option" << true;
}

void TestKillSwitch::blockHoldsWhileReconnecting() {
  using namespace std::chrono_literals;
  QFETCH(QString, end);
  QFETCH(bool, blockStays);
  Rig r(true);
  test::SteeredAuth auth;
  auth.setUser(AppUser{});
  wireKillSwitch(*r.killSwitch, &auth, r.service, nullptr);
  test::runTask(r.settings.settings->setAutoReconnect(true));
  ReconnectSchedule schedule;
  schedule.delays = {20ms, 40ms};
  schedule.steady = 60ms;
  // Both drops come right after the tunnel came up; here they are not to count as repeating.
  schedule.quickDropWindow = 0ms;
  r.service.setReconnectSchedule(schedule);
  r.run(r.service.connect());
  r.seen.clear();

  r.api.failure = std::make_exception_ptr(ApiException(QStringLiteral("Bad Gateway"), 502));
  r.drop();
  QVERIFY(r.service.reconnecting());
  QVERIFY(r.backend->installed);
  QVERIFY(!r.killSwitch->blocking());
  QTRY_VERIFY_WITH_TIMEOUT(r.seen.count(QStringLiteral("connecting:blocked")) >= 3, 3000);
  r.api.failure = nullptr;
  QTRY_COMPARE_WITH_TIMEOUT(r.service.status().state, State::connected, 3000);
  r.settle();
  QVERIFY2(!r.seen.join(u' ').contains(QStringLiteral("open")), qPrintable(r.seen.join(u' ')));
  QVERIFY(!r.backend->history.contains(QStringLiteral("lift")));

  // Dropped again, and ended between two attempts.
  r.api.failure = std::make_exception_ptr(ApiException(QStringLiteral("Bad Gateway"), 502));
  r.drop();
  QTRY_VERIFY_WITH_TIMEOUT(r.service.reconnectAttempt() >= 2, 3000);
  QVERIFY(!r.killSwitch->blocking());
  if (end == u"disconnect")
    test::runTask(r.service.disconnect());
  else if (end == u"sign-out")
    test::runTask(auth.signOut());
  else
    test::runTask(r.settings.settings->setAutoReconnect(false));
  r.settle();
  QVERIFY(!r.service.reconnecting());
  QCOMPARE(r.backend->installed, blockStays);
  QCOMPARE(r.killSwitch->blocking(), blockStays);
}

QTEST_GUILESS_MAIN(TestKillSwitch)
#include "tst_kill_switch.moc"

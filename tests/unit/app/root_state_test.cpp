/*
 * Drives VuzevAvoAppState through start-up, lifecycle changes, timer ticks and session changes,
 * with fakes in place of the auth, VPN and subscription services. The fakes append a word to one
 * CallLog when called, so a test reads back which services were asked and in what order. Rig wires
 * the fakes, a settings service over temporary preferences and the state together. A test usually
 * runs bootstrap, clears the log, provokes one event and compares what was logged. Time is real,
 * so periods are shortened to milliseconds, or set to an hour to keep a timer out of the way.
 */
#include <QCoroTimer>
#include <QSignalSpy>
#include <QStringList>
#include <QTest>

#include "app/root_state.h"
#include "auth/auth_service.h"
#include "billing/subscription_service_interface.h"
#include "platform/system_resume.h"
#include "settings/settings_service.h"
#include "support/temp_preferences.h"
#include "vpn/vpn_service_interface.h"

using namespace orvex;
using namespace std::chrono_literals;

namespace {

// Every fake writes what it was asked into one shared log, so order across services is visible.
struct CallLog {
  QStringList calls;
  // Matches whole entries, so "sync" is not found inside a longer word.
  int count(const QString& name) const { return int(calls.count(name)); }
};

class FakeAuth : public AuthService {
 public:
  // The status given here is held back until restoreSession has waited; before that the fake
  // reports unknown and has no user.
  FakeAuth(CallLog& log, AuthStatus afterRestore) : _log(log), _afterRestore(afterRestore) {}
  AuthStatus status() const override { return _status; }
  bool signingIn() const override { return false; }
  const std::optional<AppUser>& currentUser() const override { return _user; }
  QCoro::Task<> restoreSession() override {
    _log.calls << "restore";
    co_await QCoro::sleepFor(5ms);  // a real wait, like the secure store and the backend
    // Status and user are both in place before changed is emitted, so a listener that reads them
    // in its slot sees a matching pair.
    _status = _afterRestore;
    if (_status == AuthStatus::signedIn) _user = AppUser{};
    Q_EMIT changed();
  }
  QCoro::Task<> refreshProfile() override {
    // Logs and ends without suspending, so the entry is there as soon as the call returns. It
    // emits no changed signal, and a refresh therefore cannot look like a new session.
    _log.calls << "refreshProfile";
    co_return;
  }
  QCoro::Task<> signOut() override { co_return; }
  QCoro::Task<> signInWithTelegram() override { co_return; }
  QCoro::Task<> requestEmailCode(QString) override { co_return; }
  QCoro::Task<> signInWithEmailCode(QString, QString) override { co_return; }

  // A status change as the real service makes it: user and status together, then one notice.
  void become(AuthStatus status) {
    _status = status;
    if (status == AuthStatus::signedIn)
      _user = AppUser{};
    else
      _user.reset();
    // Emitted even when the status is the one already held; the row about a refreshed profile
    // needs such a repeated notice.
    Q_EMIT changed();
  }

 private:
  CallLog& _log;
  AuthStatus _afterRestore;
  AuthStatus _status = AuthStatus::unknown;
  std::optional<AppUser> _user;
};

class FakeVpn : public VpnServiceInterface {
 public:
  explicit FakeVpn(CallLog& log) : _log(log) {}
  VpnConnectionState connectionState() const override { return state; }
  QCoro::Task<> syncWithNative() override {
    // Logged before the wait, so a test can count the call at once, while the new state appears
    // only 5 ms later.
    _log.calls << "sync";
    co_await QCoro::sleepFor(5ms);
    state = stateAfterSync;
  }
  QCoro::Task<> connect() override {
    _log.calls << "connect";
    co_return;
  }
  QCoro::Task<> prefetchServers() override {
    _log.calls << "prefetch";
    co_return;
  }
  void forgetAccount() override { _log.calls << "forgetServers"; }
  // What the fake reports now, and what the next finished synchronisation will make of it. Tests
  // set the two apart to play a tunnel that changed unnoticed.
  VpnConnectionState state = VpnConnectionState::disconnected;
  VpnConnectionState stateAfterSync = VpnConnectionState::disconnected;

 private:
  CallLog& _log;
};

class FakeSubscription : public SubscriptionServiceInterface {
 public:
  explicit FakeSubscription(CallLog& log) : _log(log) {}
  QCoro::Task<> refreshFromBackend() override {
    _log.calls << "refreshSubscription";
    co_return;
  }
  void forgetAccount() override { _log.calls << "forgetSubscription"; }

 private:
  CallLog& _log;
};

// Member order matters. The log comes before the fakes that hold references to it, the preferences
// before the settings that use their store, and the state comes last because it is given pointers
// to the others. Destruction runs the other way, so the state goes first.
struct Rig {
  explicit Rig(AuthStatus afterRestore, bool autoConnect = false)
      : prefs(autoConnect ? QStringLiteral("[General]\nsettings.autoConnect=true\n") : QString()),
        settings(prefs.store(), [] { return QStringLiteral("en"); }),
        auth(log, afterRestore),
        vpn(log),
        subscription(log),
        state(&auth, &vpn, &settings, &subscription) {}

  // The fakes' waits must end before the fakes do.
  ~Rig() { QTest::qWait(30); }

  void bootstrap() {
    // The spy is attached before initState, so the signal cannot be missed. The 5000 ms is a
    // ceiling: wait returns as soon as the signal arrives.
    QSignalSpy finished(&state, &VuzevAvoAppState::bootstrapFinished);
    state.initState();
    QVERIFY(finished.wait(5000));
    QTest::qWait(20);  // let the tasks started without waiting record themselves
  }

  CallLog log;
  orvex::testing::TempPreferences prefs;
  SettingsService settings;
  FakeAuth auth;
  FakeVpn vpn;
  FakeSubscription subscription;
  VuzevAvoAppState state;
};

}  // namespace

class RootStateTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // Supplies the rows for bootstrap(). The expected column is the complete call list, so a
  // missing, extra or reordered call fails the row.
  void bootstrap_data() {
    QTest::addColumn<AuthStatus>("afterRestore");
    QTest::addColumn<bool>("autoConnect");
    QTest::addColumn<VpnConnectionState>("engineState");
    QTest::addColumn<QStringList>("expected");

    using S = VpnConnectionState;
    // Connecting takes three things together: a signed-in user, the setting switched on, and an
    // engine that reports no tunnel after the synchronisation. The next rows each take one of them
    // away.
    QTest::newRow("signed in, auto-connect, no tunnel")
        << AuthStatus::signedIn << true << S::disconnected << QStringList{"restore", "sync", "connect", "prefetch"};
    QTest::newRow("signed in, auto-connect off")
        << AuthStatus::signedIn << false << S::disconnected << QStringList{"restore", "sync", "prefetch"};
    QTest::newRow("signed in, auto-connect, tunnel already up")
        << AuthStatus::signedIn << true << S::connected << QStringList{"restore", "sync", "prefetch"};
    // Without a user neither connect nor prefetch runs, yet the engine is still synchronised.
    QTest::newRow("signed out with auto-connect on")
        << AuthStatus::signedOut << true << S::disconnected << QStringList{"restore", "sync"};
  }

  void bootstrap() {
    QFETCH(AuthStatus, afterRestore);
    QFETCH(bool, autoConnect);
    QFETCH(VpnConnectionState, engineState);
    Rig rig(afterRestore, autoConnect);
    // Must be set before bootstrap, because the synchronisation inside it copies this value into
    // the reported state.
    rig.vpn.stateAfterSync = engineState;
    rig.bootstrap();
    QTEST(rig.log.calls, "expected");
  }

  // With no auth service and no subscription service, bootstrap must still finish. Auto-connect is
  // on, so the missing connect entry shows that the absent service counts as signed out.
  void missingAuthServiceEndsSignedOut() {
    CallLog log;
    orvex::testing::TempPreferences prefs(QStringLiteral("[General]\nsettings.autoConnect=true\n"));
    SettingsService settings(prefs.store(), [] { return QStringLiteral("en"); });
    FakeVpn vpn(log);
    VuzevAvoAppState state(nullptr, &vpn, &settings, nullptr);
    QSignalSpy finished(&state, &VuzevAvoAppState::bootstrapFinished);
    state.initState();
    QVERIFY(finished.wait(5000));
    QTest::qWait(20);
    QCOMPARE(log.calls, QStringList{"sync"});
    state.didChangeAppLifecycleState(AppLifecycleState::resumed);
    // Compared without waiting, since the fake logs before it suspends. A resume with no account
    // adds a synchronisation and no account calls.
    QCOMPARE(log.calls, (QStringList{"sync", "sync"}));
    // No Rig destructor waits here, so the second synchronisation's 5 ms sleep has to run out
    // before the local fake is destroyed.
    QTest::qWait(30);
  }

  void timersFollowTheLifecycle() {
    Rig rig(AuthStatus::signedIn);
    rig.bootstrap();
    QVERIFY(rig.state.hourlyTimerActive());
    QVERIFY(rig.state.syncTimerActive());
    rig.log.calls.clear();

    // Pausing stops the synchronisation timer alone; the hourly one keeps running in the
    // background.
    rig.state.didChangeAppLifecycleState(AppLifecycleState::paused);
    QVERIFY(!rig.state.syncTimerActive());
    QVERIFY(rig.state.hourlyTimerActive());

    // Further steps into the background must neither restart the polling nor call a service.
    rig.state.didChangeAppLifecycleState(AppLifecycleState::hidden);
    rig.state.didChangeAppLifecycleState(AppLifecycleState::detached);
    QVERIFY(!rig.state.syncTimerActive());
    QVERIFY(rig.log.calls.isEmpty());

    // Resume: the account refresh, one synchronisation at once, and the polling again.
    rig.state.didChangeAppLifecycleState(AppLifecycleState::resumed);
    QTest::qWait(20);
    QVERIFY(rig.state.syncTimerActive());
    QCOMPARE(rig.log.calls, (QStringList{"refreshProfile", "refreshSubscription", "prefetch", "sync"}));

    rig.state.didChangeAppLifecycleState(AppLifecycleState::inactive);
    QVERIFY(!rig.state.syncTimerActive());
    QVERIFY(rig.state.hourlyTimerActive());
  }

  void syncPollsOnlyWhileInUse() {
    Rig rig(AuthStatus::signedOut);
    // The first period belongs to the hourly refresh and the second to the synchronisation poll.
    // The user is signed out, so no account calls mix into the log.
    rig.state.setPeriods(1h, 40ms);
    rig.bootstrap();
    rig.log.calls.clear();
    QTRY_VERIFY_WITH_TIMEOUT(rig.log.count("sync") >= 3, 2000);

    rig.state.didChangeAppLifecycleState(AppLifecycleState::paused);
    QTest::qWait(20);
    const int whilePaused = rig.log.count("sync");
    // Five poll periods of 40 ms pass here; a poll that had survived the pause would raise the
    // count.
    QTest::qWait(200);
    QCOMPARE(rig.log.count("sync"), whilePaused);

    rig.state.didChangeAppLifecycleState(AppLifecycleState::resumed);
    // One entry comes directly from the resume, before a timer tick can. Reaching three more than
    // the paused count then needs two ticks, which shows that polling is back.
    QCOMPARE(rig.log.count("sync"), whilePaused + 1);
    QTRY_VERIFY_WITH_TIMEOUT(rig.log.count("sync") >= whilePaused + 3, 2000);
  }

  // After a sleep or a network change the engine is asked at once, even with the poll paused
  // (a window hidden in the tray), and a tunnel found gone is not brought back by itself.
  void wakeOrNetworkChangeSyncsAtOnce() {
    Rig rig(AuthStatus::signedIn);
    // Both timers are set to an hour, so the synchronisations counted below come from the watch.
    rig.state.setPeriods(1h, 1h);
    rig.bootstrap();
    rig.state.didChangeAppLifecycleState(AppLifecycleState::paused);
    QVERIFY(!rig.state.syncTimerActive());
    rig.log.calls.clear();
    // The fake claims a live tunnel that the next synchronisation will find gone.
    rig.vpn.state = VpnConnectionState::connected;
    rig.vpn.stateAfterSync = VpnConnectionState::disconnected;

    SystemClocks clocks{0, 0};
    // The lambda captures the clocks by reference, so assigning to them below changes what the
    // next check reads.
    SystemResumeWatch watch([&clocks] { return clocks; });
    QObject::connect(&watch, &SystemResumeWatch::resumed, &rig.state, &VuzevAvoAppState::resyncNow);
    QObject::connect(&watch, &SystemResumeWatch::networkChanged, &rig.state, &VuzevAvoAppState::resyncNow);
    // The first check only gives the watch its starting point. The second sees the two clocks move
    // by 10000 and 70000, a gap of 60000, and that leads to a single synchronisation.
    watch.check();
    clocks = {10000, 70000};
    watch.check();
    QCOMPARE(rig.log.count("sync"), 1);
    Q_EMIT watch.networkChanged();
    QCOMPARE(rig.log.count("sync"), 2);
    // Gives the fake's 5 ms wait time to end, because the reported state changes only after it.
    QTest::qWait(50);
    QCOMPARE(rig.vpn.connectionState(), VpnConnectionState::disconnected);
    QCOMPARE(rig.log.count("connect"), 0);
  }

  void hourlyRefreshOnlyWhenSignedIn_data() {
    QTest::addColumn<AuthStatus>("afterRestore");
    QTest::addColumn<bool>("refreshes");
    QTest::newRow("signed in") << AuthStatus::signedIn << true;
    QTest::newRow("signed out") << AuthStatus::signedOut << false;
  }
  void hourlyRefreshOnlyWhenSignedIn() {
    QFETCH(AuthStatus, afterRestore);
    QFETCH(bool, refreshes);
    Rig rig(afterRestore);
    rig.state.setPeriods(60ms, 1h);
    rig.bootstrap();
    // Bootstrap itself logs a prefetch, which would upset the equal counts compared below.
    rig.log.calls.clear();
    if (refreshes) {
      QTRY_VERIFY_WITH_TIMEOUT(rig.log.count("refreshProfile") >= 2, 5000);
      // One tick asks for the profile, the subscription and the servers together, so the three
      // counts stay level however many ticks have passed.
      QCOMPARE(rig.log.count("refreshProfile"), rig.log.count("refreshSubscription"));
      QCOMPARE(rig.log.count("refreshProfile"), rig.log.count("prefetch"));
    } else {
      // Four periods of 60 ms fit into this wait, so a refresh for a signed-out user would have
      // shown.
      QTest::qWait(250);
      QVERIFY(rig.log.calls.isEmpty());
    }
  }

  // Each session's end forgets its account once, whether the user signed out or the session was
  // dropped (an account deleted, a sign-in that replaced it failing); a failed sign-in from the
  // login screen has nothing to forget.
  void sessionEndForgetsTheAccount_data() {
    QTest::addColumn<AuthStatus>("afterRestore");
    QTest::addColumn<QList<AuthStatus>>("then");
    QTest::addColumn<int>("forgets");
    using A = AuthStatus;
    QTest::newRow("sign out") << A::signedIn << QList<A>{A::signedOut} << 1;
    // The second signed-out notice follows no session, so it adds nothing to the count.
    QTest::newRow("sign out, a failed sign-in after it") << A::signedIn << QList<A>{A::signedOut, A::signedOut} << 1;
    QTest::newRow("two sessions, each ended") << A::signedIn << QList<A>{A::signedOut, A::signedIn, A::signedOut} << 2;
    QTest::newRow("profile refreshed, still signed in") << A::signedIn << QList<A>{A::signedIn, A::signedIn} << 0;
    QTest::newRow("never signed in") << A::signedOut << QList<A>{A::signedOut} << 0;
    QTest::newRow("signed in after start, then out") << A::signedOut << QList<A>{A::signedIn, A::signedOut} << 1;
  }
  void sessionEndForgetsTheAccount() {
    QFETCH(AuthStatus, afterRestore);
    QFETCH(QList<AuthStatus>, then);
    QFETCH(int, forgets);
    Rig rig(afterRestore);
    rig.state.setPeriods(1h, 1h);
    rig.bootstrap();
    rig.log.calls.clear();
    // Each change is announced synchronously, and the counts are read without a wait, so
    // forgetting must happen inside the handling of the signal.
    for (const AuthStatus status : then) rig.auth.become(status);
    QCOMPARE(rig.log.count("forgetSubscription"), forgets);
    QCOMPARE(rig.log.count("forgetServers"), forgets);
  }

  void disposalStopsTimers() {
    CallLog log;
    FakeVpn vpn(log);
    {
      VuzevAvoAppState state(nullptr, &vpn, nullptr, nullptr);
      state.setPeriods(1h, 30ms);
      state.initState();
      // Long enough for the first synchronisation's 5 ms sleep to end before the state is
      // destroyed at the end of the block.
      QTest::qWait(10);
    }
    log.calls.clear();
    // Four periods of 30 ms; a timer that outlived the state would log a synchronisation here.
    QTest::qWait(120);
    QVERIFY(log.calls.isEmpty());
  }
};

QTEST_GUILESS_MAIN(RootStateTest)
#include "root_state_test.moc"

// The VPN service's state machine, guards and races, with a fake engine and a fake backend.
#include <QSignalSpy>
#include <QtTest>

#include <map>
#include <memory>

#include "api/api_exception.h"
#include "platform/secure_store.h"
#include "support/vpn_test_support.h"
#include "vpn/vpn_service.h"

using namespace orvex;
using State = VpnConnectionState;

// The failure columns of the tables below carry exceptions as std::exception_ptr, so that type has
// to be known to Qt's meta-type system for addColumn and QFETCH.
Q_DECLARE_METATYPE(std::exception_ptr)

namespace {

// One service on its own fakes and settings. Order matters: the service is built from the three
// members above it, and the two watchers come last because they append to the lists declared
// before them.
struct Rig {
  test::FakeVpnApi api;
  test::FakeVpnEngine engine;
  test::TestSettings settings;
  VpnService service{api, *settings.settings, engine};
  // States in the order statusEmitted told them. Ticks of the session clock are told the same way,
  // so a test that waits about a second can find further entries of connected here.
  QList<State> states;
  // What switchingTo held at each changed signal, with "-" for none and repeats in a row folded
  // into one.
  QStringList switching;
  QMetaObject::Connection watch = QObject::connect(&service, &VpnService::statusEmitted, &service,
                                                   [this](const VpnStatus& status) { states.append(status.state); });
  // changed also fires for things other than a switch, hence the folding: one server change reads
  // "-", the new name, "-", however many signals came in between.
  QMetaObject::Connection watchSwitch = QObject::connect(&service, &VpnService::changed, &service, [this] {
    const QString now = service.switchingTo().value_or(QStringLiteral("-"));
    if (switching.isEmpty() || switching.last() != now) switching.append(now);
  });

  // Brings the tunnel up and forgets the states on the way, so a test compares only what follows.
  // The switching list is kept, which is why a later server change is expected to begin with "-".
  void connected() {
    test::runTask(service.connect());
    QCOMPARE(service.status().state, State::connected);
    states.clear();
  }
};

}  // namespace

// QtTest runs each private slot as a test, and one with a partner named _data once per row of that
// table, so the two names must stay in step. Each test builds its own Rig, so no state passes from
// one to the next.
class TestVpnService : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void connectsWithTheChosenOptions();
  void backendFailures_data();
  void backendFailures();
  void engineFailures_data();
  void engineFailures();
  void guardsOfConnectAndDisconnect();
  void disconnectDuringFetchWins();
  void disconnectDuringEngineStartStopsTheTunnel();
  void disconnectWhileProcessStartsRecordsTheLateFailure();
  void disconnectWhileEnginePreparesEndsDisconnected_data();
  void disconnectWhileEnginePreparesEndsDisconnected();
  void connectFailureDuringDisconnectLeavesItToTheDisconnect();
  void failedConnectStopsTheSessionClock_data();
  void failedConnectStopsTheSessionClock();
  void changeServerWithTunnelDown();
  void changeServerWithTunnelUp_data();
  void changeServerWithTunnelUp();
  void restartGivesUpPollingAfterThreeSeconds();
  void reapplyRestartsOnlyWhenConnected();
  void syncWithNative_data();
  void syncWithNative();
  void sessionTicker();
  void prefetchReadsServersAndNeverFails();
  void forgetAccountDropsWhatCameFromIt();
  void serversOfAForgottenAccountAreDropped();
  void engineExitOnItsOwn_data();
  void engineExitOnItsOwn();
  void signalsNameWhatChanged();
};

// The options are written before the connect, and the test follows them into the backend request,
// then follows the answer into the engine, the status and the server groups.
void TestVpnService::connectsWithTheChosenOptions() {
  Rig r;
  test::runTask(r.settings.settings->setAdsBlockEnabled(true));
  test::runTask(r.settings.settings->setSelectedServerTag(QStringLiteral("Быстрый")));
  test::runTask(r.service.connect());
  QCOMPARE(r.states, (QList<State>{State::connecting, State::connected}));
  QCOMPARE(r.api.calls.size(), 1);
  QCOMPARE(r.api.calls[0].adsBlock, true);
  QCOMPARE(r.api.calls[0].serverTag, std::optional<QString>(QStringLiteral("Быстрый")));
  // The engine gets the configuration as compact JSON with its key order.
  QCOMPARE(r.engine.startedWith, QStringList{QString::fromStdString(r.api.config.dump())});
  const VpnStatus& status = r.service.status();
  // The chosen tag goes to the backend, yet the session still shows the automatic server here.
  QCOMPARE(status.server, std::optional<VpnServer>(autoVpnServer()));
  // Checked as a range with both ends included; the first operand keeps an empty value from being
  // dereferenced.
  QVERIFY(status.latencyMs && *status.latencyMs >= 18 && *status.latencyMs <= 86);
  QCOMPARE(status.elapsed, std::chrono::milliseconds(0));
  // The fake configuration gives three groups to choose from but two endpoints, so the two sizes
  // are checked apart.
  QCOMPARE(r.service.selectorOptions(), (QStringList{"Быстрый", "Стелс § 1", "Стелс § 2"}));
  QCOMPARE(r.service.endpoints().size(), 2);
  QVERIFY(r.service.currentConfig().has_value());
  QVERIFY(!r.service.lastError());
}

// Maps what the backend call throws to the sentence the user reads. Some statuses have a fixed
// text, other API errors keep their own message, and anything that is no API error gets a general
// sentence.
void TestVpnService::backendFailures_data() {
  QTest::addColumn<std::exception_ptr>("failure");
  QTest::addColumn<QString>("message");
  // The raw text names the status, so a message passed through by mistake shows up: for 404 the
  // exception says "Server said 404", while the row expects the sentence about the subscription.
  const auto api = [](int status) {
    return std::make_exception_ptr(ApiException(QStringLiteral("Server said %1").arg(status), status));
  };
  QTest::newRow("404") << api(404) << "No active subscription on this account.";
  QTest::newRow("401") << api(401) << "Sign in to connect.";
  QTest::newRow("503") << api(503) << "The VPN config service is unavailable. Please try again.";
  QTest::newRow("500 keeps the backend's message") << api(500) << "Server said 500";
  // A time-out has no HTTP status to choose a text by, so the exception's own message must come
  // through.
  QTest::newRow("time-out") << std::make_exception_ptr(
                                   ApiException(QStringLiteral("Request timed out. Please try again."), std::nullopt,
                                                std::nullopt, true))
                            << "Request timed out. Please try again.";
  // Not an API error: its inner text, "locked", must not reach the user.
  QTest::newRow("device identifier store")
      << std::make_exception_ptr(SecureStoreError("locked"))
      << "Could not read this device's identifier from the system's credential store. Please try again.";
  // The last resort for any other standard exception; its what() text is replaced as well.
  QTest::newRow("anything else") << std::make_exception_ptr(std::runtime_error("bad_alloc"))
                                 << "Could not request the VPN configuration. Please try again.";
}

// The state goes to connecting before the backend answers, so a failure is seen as connecting and
// then disconnected. With no configuration to run, the engine must not be started at all.
void TestVpnService::backendFailures() {
  QFETCH(std::exception_ptr, failure);
  QFETCH(QString, message);
  Rig r;
  r.api.failure = failure;
  test::runTask(r.service.connect());
  QCOMPARE(r.states, (QList<State>{State::connecting, State::disconnected}));
  // Compares the whole status, not just its state: a server, latency or time left over from the
  // attempt would fail here.
  QCOMPARE(r.service.status(), kIdleVpnStatus);
  QCOMPARE(r.service.lastError(), std::optional<QString>(message));
  QVERIFY(r.engine.startedWith.isEmpty());
  QVERIFY(!r.service.currentConfig());
  // The next attempt starts clean.
  r.api.failure = nullptr;
  // The same service is used again, which shows that the failure leaves no guard set and that a
  // successful connect clears the old error.
  test::runTask(r.service.connect());
  QCOMPARE(r.service.status().state, State::connected);
  QVERIFY(!r.service.lastError());
}

// The engine's three kinds of error differ in what they may show: a state error and a platform
// error with a message speak for themselves, while the other two rows get a fixed sentence.
void TestVpnService::engineFailures_data() {
  QTest::addColumn<std::exception_ptr>("failure");
  QTest::addColumn<QString>("message");
  // Serves as both the thrown text and the expected one, so the row checks that it is passed on
  // unchanged, with no second prefix.
  const QString stateText =
      QStringLiteral("Could not start the VPN engine. Bad state: sing-box exited during start (code 1)");
  QTest::newRow("driver state error") << std::make_exception_ptr(EngineStateError(stateText)) << stateText;
  QTest::newRow("platform error with message")
      << std::make_exception_ptr(EnginePlatformError(QStringLiteral("TUN permission denied")))
      << "TUN permission denied";
  // With no message to show, the service must fall back on its own text and not leave the error
  // empty.
  QTest::newRow("platform error without message")
      << std::make_exception_ptr(EnginePlatformError(std::nullopt)) << "Could not start the VPN engine.";
  // The system's reason, "Permission denied", is not shown here, unlike the platform error's
  // message two rows up.
  QTest::newRow("process refused by the system")
      << std::make_exception_ptr(EngineLaunchError(QStringLiteral("Permission denied")))
      << "The VPN engine is unavailable in this build.";
}

// This failure comes one step later than a backend failure: the configuration was already fetched
// and read. The service must drop it as the current one and still end idle with the error.
void TestVpnService::engineFailures() {
  QFETCH(std::exception_ptr, failure);
  QFETCH(QString, message);
  Rig r;
  r.engine.startFailure = failure;
  test::runTask(r.service.connect());
  QCOMPARE(r.states, (QList<State>{State::connecting, State::disconnected}));
  QCOMPARE(r.service.lastError(), std::optional<QString>(message));
  QVERIFY(!r.service.currentConfig());
  // The server groups read from the configuration stay known.
  QCOMPARE(r.service.selectorOptions().size(), 3);
}

// Calls that do not fit the current state must change nothing: a disconnect when idle, a connect
// or toggle while connecting, a connect when connected. The last toggle shows the case that does
// act.
void TestVpnService::guardsOfConnectAndDisconnect() {
  Rig r;
  test::runTask(r.service.disconnect());
  QVERIFY(r.states.isEmpty());
  QCOMPARE(r.engine.stopCalls, 0);

  // A second connect while the first waits for the backend does nothing.
  OneShot gate;
  // Holds the backend's answer back, which keeps the first connect in its connecting state for as
  // long as the test needs.
  r.api.gate = &gate;
  // The call runs at once as far as the gate; the returned task is kept and finished after the
  // gate has fired.
  auto first = r.service.connect();
  test::runTask(r.service.connect());
  // While connecting, a toggle neither asks the backend again nor cancels: there is still one
  // call, and the first connect goes on to succeed.
  test::runTask(r.service.toggle());
  QCOMPARE(r.api.calls.size(), 1);
  gate.fire();
  test::runTask(std::move(first));
  QCOMPARE(r.service.status().state, State::connected);
  r.api.gate = nullptr;

  r.states.clear();
  test::runTask(r.service.connect());
  QVERIFY(r.states.isEmpty());
  QCOMPARE(r.api.calls.size(), 1);

  // From connected, a toggle is a disconnect and stops the engine exactly once.
  test::runTask(r.service.toggle());
  QCOMPARE(r.states, (QList<State>{State::disconnecting, State::disconnected}));
  QCOMPARE(r.engine.stopCalls, 1);
  QCOMPARE(r.service.status(), kIdleVpnStatus);
}

// The user leaves while the backend is still answering. The disconnect completes first, so when
// the answer does arrive the older connect must see that it was overtaken and drop it, or a tunnel
// would start after the user had ended it.
void TestVpnService::disconnectDuringFetchWins() {
  Rig r;
  OneShot gate;
  r.api.gate = &gate;
  auto pending = r.service.connect();
  test::runTask(r.service.disconnect());
  QCOMPARE(r.service.status(), kIdleVpnStatus);
  gate.fire();
  test::runTask(std::move(pending));
  // Nothing follows the disconnected state, although the connect was resumed after it.
  QCOMPARE(r.states, (QList<State>{State::connecting, State::disconnecting, State::disconnected}));
  QVERIFY(r.engine.startedWith.isEmpty());
  QVERIFY(!r.service.currentConfig());
  QVERIFY(!r.service.lastError());
}

// Here the disconnect comes after the engine was asked to start. Its own stop is the first; when
// the start still succeeds, the resumed connect must make a second one, or the tunnel would run
// while the service says disconnected.
void TestVpnService::disconnectDuringEngineStartStopsTheTunnel() {
  Rig r;
  // An engine that comes up in spite of the stop: the service ends that tunnel itself.
  r.engine.startSurvivesStop = true;
  OneShot engineReady;
  r.engine.startGate = &engineReady;
  auto pending = r.service.connect();
  // The start is reached only after the fetch, so the event loop has to run until the engine has
  // been called.
  QTRY_COMPARE(r.engine.startedWith.size(), 1);
  // The disconnect finds nothing to end yet; the start then succeeds regardless.
  test::runTask(r.service.disconnect());
  QCOMPARE(r.engine.stopCalls, 1);
  // Set by hand after the stop, to play an engine that came up regardless and gives the second
  // stop something to end.
  r.engine.engineStatus = engine_status::connecting;
  engineReady.fire();
  test::runTask(std::move(pending));
  QCOMPARE(r.engine.stopCalls, 2);
  QCOMPARE(r.engine.engineStatus, engine_status::disconnected);
  QCOMPARE(r.service.status(), kIdleVpnStatus);
  QVERIFY(!r.states.contains(State::connected));
}

// Three late ends of a start whose connect was already cancelled. With no newer connect its
// failure is still recorded, though the status stays idle. With a newer one running, a late
// failure changes neither state nor error, and a late success has only its own tunnel ended.
void TestVpnService::disconnectWhileProcessStartsRecordsTheLateFailure() {
  Rig r;
  OneShot engineDone;
  r.engine.startGate = &engineDone;
  r.engine.startFailure = std::make_exception_ptr(EngineStateError(QStringLiteral("late failure")));
  auto pending = r.service.connect();
  QTRY_COMPARE(r.engine.startedWith.size(), 1);
  test::runTask(r.service.disconnect());
  engineDone.fire();
  test::runTask(std::move(pending));
  QCOMPARE(r.service.status(), kIdleVpnStatus);
  // The user has already disconnected, but the engine's error is still worth telling, so it is
  // kept beside the idle status.
  QCOMPARE(r.service.lastError(), std::optional<QString>(QStringLiteral("late failure")));

  // A newer connect owns the state: an older attempt's late failure leaves it alone.
  Rig s;
  OneShot oldDone;
  s.engine.startGate = &oldDone;
  s.engine.startFailure = std::make_exception_ptr(EngineStateError(QStringLiteral("stale")));
  auto old = s.service.connect();
  QTRY_COMPARE(s.engine.startedWith.size(), 1);
  test::runTask(s.service.disconnect());
  // Only starts made from now on skip the gate; the older one is already waiting at it and is let
  // go by oldDone.
  s.engine.startGate = nullptr;
  s.engine.startFailure = nullptr;
  OneShot newFetch;
  s.api.gate = &newFetch;
  auto fresh = s.service.connect();
  // Both attempts share this one field. It is set while the older start finishes and cleared
  // before the newer fetch is let go, so only the older attempt fails.
  s.engine.startFailure = std::make_exception_ptr(EngineStateError(QStringLiteral("stale")));
  oldDone.fire();
  test::runTask(std::move(old));
  // The connecting state belongs to the newer attempt, which still waits for its fetch; going to
  // disconnected here would be the older attempt writing over it.
  QCOMPARE(s.service.status().state, State::connecting);
  QVERIFY(!s.service.lastError());
  s.engine.startFailure = nullptr;
  newFetch.fire();
  test::runTask(std::move(fresh));
  QCOMPARE(s.service.status().state, State::connected);

  // The same, but the older start succeeds late: its tunnel is ended, the newer connect proceeds.
  Rig t;
  t.engine.startSurvivesStop = true;
  OneShot olderUp;
  t.engine.startGate = &olderUp;
  auto older = t.service.connect();
  QTRY_COMPARE(t.engine.startedWith.size(), 1);
  test::runTask(t.service.disconnect());
  QCOMPARE(t.engine.stopCalls, 1);
  OneShot newerFetch;
  t.api.gate = &newerFetch;
  auto newer = t.service.connect();
  t.engine.engineStatus = engine_status::connecting;
  olderUp.fire();
  test::runTask(std::move(older));
  // One stop came from the disconnect, the other from the older connect when its start returned.
  // The newer attempt has not reached the engine yet, so that second stop cannot hit its tunnel.
  QCOMPARE(t.engine.stopCalls, 2);
  QCOMPARE(t.engine.engineStatus, engine_status::disconnected);
  QCOMPARE(t.service.status().state, State::connecting);
  // Must be cleared before the newer fetch is let go, so that the newer start does not meet the
  // older one's gate.
  t.engine.startGate = nullptr;
  newerFetch.fire();
  test::runTask(std::move(newer));
  QCOMPARE(t.service.status().state, State::connected);
  QCOMPARE(t.engine.engineStatus, engine_status::connected);
}

void TestVpnService::disconnectWhileEnginePreparesEndsDisconnected_data() {
  QTest::addColumn<bool>("startSurvivesStop");
  QTest::newRow("the engine gives the start up") << false;
  QTest::newRow("the engine comes up all the same") << true;
}

// Walks a cancelled start through two gates, one before the engine is prepared and one before it
// reports, with a synchronisation at each stage. The engine's passing answers must not bring the
// session back: connected is never told and no error is left, whether the engine gives up or comes
// up.
void TestVpnService::disconnectWhileEnginePreparesEndsDisconnected() {
  QFETCH(bool, startSurvivesStop);
  Rig r;
  r.engine.startSurvivesStop = startSurvivesStop;
  OneShot prepared;
  OneShot reported;
  r.engine.prepareGate = &prepared;
  r.engine.startGate = &reported;
  auto pending = r.service.connect();
  QTRY_COMPARE(r.engine.startedWith.size(), 1);
  // Kept as a task and finished further down, so that the synchronisations run while the
  // disconnect may still be under way.
  auto stopping = r.service.disconnect();
  // Synchronisation ticks keep coming while the engine prepares, launches and reports.
  test::runTask(r.service.syncWithNative());
  prepared.fire();
  // Gives the event loop time to take the engine from the first gate to the second.
  QTest::qWait(20);
  test::runTask(r.service.syncWithNative());
  reported.fire();
  test::runTask(std::move(pending));
  test::runTask(std::move(stopping));
  test::runTask(r.service.syncWithNative());
  QCOMPARE(r.service.status(), kIdleVpnStatus);
  QCOMPARE(r.engine.engineStatus, engine_status::disconnected);
  QVERIFY(!r.states.contains(State::connected));
  QVERIFY(!r.service.lastError());
  // Longer than one tick of the session clock, so a clock left running would show in the status
  // compared next.
  QTest::qWait(1100);
  QCOMPARE(r.service.status(), kIdleVpnStatus);

  // With the gates gone, the same service must still connect: the cancelled attempt may not leave
  // it blocked.
  r.engine.prepareGate = nullptr;
  r.engine.startGate = nullptr;
  test::runTask(r.service.connect());
  QCOMPARE(r.service.status().state, State::connected);
  QCOMPARE(r.engine.engineStatus, engine_status::connected);
}

// The connect fails while the disconnect waits for the engine to stop. Only the disconnect may end
// the session, so the state has to stay at disconnecting until the engine's stop is let go.
void TestVpnService::connectFailureDuringDisconnectLeavesItToTheDisconnect() {
  Rig r;
  OneShot answered;
  OneShot stopped;
  r.api.gate = &answered;
  r.api.failure = std::make_exception_ptr(
      ApiException(QStringLiteral("Request timed out. Please try again."), std::nullopt, std::nullopt, true));
  r.engine.stopGate = &stopped;
  auto pending = r.service.connect();
  auto stopping = r.service.disconnect();
  QCOMPARE(r.service.status().state, State::disconnecting);
  answered.fire();
  test::runTask(std::move(pending));
  // The disconnect won; the failure is no news and does not end the disconnect early.
  QCOMPARE(r.service.status().state, State::disconnecting);
  QVERIFY(!r.service.lastError());
  r.api.gate = nullptr;
  r.api.failure = nullptr;
  // A connect asked for before the disconnect is done must do nothing. The fake backend was put
  // right just above, so if this call did go ahead, it would show as a second connecting in the
  // list below.
  auto tooEarly = r.service.connect();
  stopped.fire();
  test::runTask(std::move(tooEarly));
  test::runTask(std::move(stopping));
  QCOMPARE(r.states, (QList<State>{State::connecting, State::disconnecting, State::disconnected}));
  QCOMPARE(r.service.status(), kIdleVpnStatus);
  QCOMPARE(r.engine.engineStatus, engine_status::disconnected);

  r.engine.stopGate = nullptr;
  test::runTask(r.service.connect());
  QCOMPARE(r.service.status().state, State::connected);
  QCOMPARE(r.engine.engineStatus, engine_status::connected);
}

void TestVpnService::failedConnectStopsTheSessionClock_data() {
  QTest::addColumn<bool>("backendFails");
  QTest::newRow("the backend fails") << true;
  QTest::newRow("the engine fails after reporting the tunnel up") << false;
}

// A synchronisation can find the engine up while a connect is still pending, which moves the
// service to connected and starts the session time. When that connect then fails, it must undo
// this as well: back to idle, with the clock stopped.
void TestVpnService::failedConnectStopsTheSessionClock() {
  QFETCH(bool, backendFails);
  Rig r;
  OneShot gate;
  if (backendFails) {
    // A tunnel the engine runs already, found by a synchronisation while the backend answers.
    r.engine.engineStatus = engine_status::connected;
    r.api.gate = &gate;
    r.api.failure = std::make_exception_ptr(ApiException(QStringLiteral("down"), 503));
  } else {
    r.engine.startGate = &gate;
    r.engine.startFailure = std::make_exception_ptr(EngineStateError(QStringLiteral("engine failed")));
  }
  auto pending = r.service.connect();
  if (!backendFails) {
    // Waits until the start has marked the engine as connecting; set any earlier, the value below
    // would be overwritten by it.
    QTRY_COMPARE(r.engine.engineStatus, engine_status::connecting);
    r.engine.engineStatus = engine_status::connected;
  }
  test::runTask(r.service.syncWithNative());
  QCOMPARE(r.service.status().state, State::connected);
  gate.fire();
  test::runTask(std::move(pending));
  QVERIFY(r.service.lastError());
  QCOMPARE(r.service.status(), kIdleVpnStatus);
  // Long enough for another tick, which would put a running time back into the idle status.
  QTest::qWait(1300);
  QCOMPARE(r.service.status(), kIdleVpnStatus);
  QCOMPARE(r.states.last(), State::disconnected);
}

// With no tunnel up, a new choice is only stored: no backend call, no state and no switching
// label.
void TestVpnService::changeServerWithTunnelDown() {
  Rig r;
  // QtTest fails a test whose expected message never comes, so this checks the log line as well as
  // hiding it. It has to be set before the call.
  QTest::ignoreMessage(QtDebugMsg, "[changeServer] tag=Стелс § 2 disconnected wasActive=false");
  test::runTask(r.service.changeServer(QStringLiteral("Стелс § 2")));
  QCOMPARE(r.settings.settings->selectedServerTag(), std::optional<QString>(QStringLiteral("Стелс § 2")));
  QVERIFY(r.api.calls.isEmpty());
  QVERIFY(r.states.isEmpty());
  QCOMPARE(r.switching, QStringList{"-"});
  QCOMPARE(catalogueServerForTag(r.service).tag, QStringLiteral("stealth"));
}

// No tag means automatic, shown as "Auto (Fastest)" and logged as "null". A group is logged by its
// tag but shown under its catalogue name: "Макс Стелс § NL-2" becomes "Max Stealth".
void TestVpnService::changeServerWithTunnelUp_data() {
  QTest::addColumn<std::optional<QString>>("tag");
  QTest::addColumn<QString>("switchingTo");
  QTest::addColumn<QString>("tagText");
  QTest::newRow("to automatic") << std::optional<QString>() << "Auto (Fastest)"
                                << "null";
  QTest::newRow("to a group") << std::optional<QString>(QStringLiteral("Макс Стелс § NL-2")) << "Max Stealth"
                              << "Макс Стелс § NL-2";
}

void TestVpnService::changeServerWithTunnelUp() {
  QFETCH(std::optional<QString>, tag);
  QFETCH(QString, switchingTo);
  QFETCH(QString, tagText);
  Rig r;
  // Starts from a group, so that the row for automatic is a real change too.
  test::runTask(r.settings.settings->setSelectedServerTag(QStringLiteral("Быстрый")));
  r.connected();
  QStringList seenDuringConnecting;
  // Reads the label at the moment the restart begins to connect: it must still be set in that
  // second half, not cleared once the old tunnel is down.
  QObject::connect(&r.service, &VpnService::statusEmitted, &r.service, [&](const VpnStatus& status) {
    if (status.state == State::connecting) seenDuringConnecting.append(r.service.switchingTo().value_or("-"));
  });
  QTest::ignoreMessage(QtDebugMsg,
                       qUtf8Printable(QStringLiteral("[changeServer] tag=%1 connected wasActive=true").arg(tagText)));
  QTest::ignoreMessage(
      QtDebugMsg, qUtf8Printable(QStringLiteral("[changeServer] switchingTo=%1 — restart begins").arg(switchingTo)));
  QTest::ignoreMessage(QtDebugMsg, "[changeServer] restart done, switchingTo cleared");
  test::runTask(r.service.changeServer(tag));
  QCOMPARE(r.states, (QList<State>{State::disconnecting, State::disconnected, State::connecting, State::connected}));
  QCOMPARE(seenDuringConnecting, QStringList{switchingTo});
  QCOMPARE(r.switching, (QStringList{"-", switchingTo, "-"}));
  QCOMPARE(r.api.calls.size(), 2);
  // The first call was the connect before the change; the second must already carry the new
  // choice, so the tag is stored before the restart.
  QCOMPARE(r.api.calls[1].serverTag, tag);
  QVERIFY(!r.service.switchingTo());
}

// The engine keeps answering that it is disconnecting, so the restart's wait for it can end only
// by its time limit.
void TestVpnService::restartGivesUpPollingAfterThreeSeconds() {
  Rig r;
  r.connected();
  r.engine.stuckStatus = engine_status::disconnecting;
  // Taken before the restart, so that only its own queries are counted. A wait of 3000 ms at 150
  // ms a step gives about 20; the test asks for half, to leave room on a slow machine.
  const int before = r.engine.statusCalls;
  test::runTask(r.service.restart());
  // Polled every 150 ms for about 3 s, then the connect was tried anyway.
  QVERIFY2(r.engine.statusCalls - before >= 10, qPrintable(QString::number(r.engine.statusCalls - before)));
  QCOMPARE(r.api.calls.size(), 2);
  QCOMPARE(r.states.last(), State::connected);
}

// When idle there is nothing to apply the options to, so the backend is not asked. When connected
// they take effect through a restart, seen as a second request with the new value.
void TestVpnService::reapplyRestartsOnlyWhenConnected() {
  Rig r;
  test::runTask(r.service.reapplyConnectionOptions());
  QVERIFY(r.api.calls.isEmpty());
  r.connected();
  test::runTask(r.settings.settings->setAdsBlockEnabled(true));
  test::runTask(r.service.reapplyConnectionOptions());
  QCOMPARE(r.api.calls.size(), 2);
  QCOMPARE(r.api.calls[1].adsBlock, true);
  QCOMPARE(r.service.status().state, State::connected);
}

void TestVpnService::syncWithNative_data() {
  QTest::addColumn<bool>("startConnected");
  QTest::addColumn<QString>("engineAnswer");
  QTest::addColumn<bool>("queryFails");
  QTest::addColumn<QList<State>>("emitted");
  // The engine found gone while connected (after a wake, or at a poll) is a drop like one its exit
  // reports: told at once, with its message.
  QTest::addColumn<bool>("dropped");
  QTest::newRow("engine ended by itself")
      << true << engine_status::disconnected << false << QList<State>{State::disconnected} << true;
  // An engine that is stopping is passed on as a state, but it is not a drop: no signal and no
  // error.
  QTest::newRow("engine stopping") << true << engine_status::disconnecting << false
                                   << QList<State>{State::disconnecting} << false;
  QTest::newRow("connected and connected") << true << engine_status::connected << false << QList<State>{} << false;
  QTest::newRow("tunnel found running") << false << engine_status::connected << false << QList<State>{State::connected}
                                        << false;
  QTest::newRow("tunnel found starting") << false << engine_status::connecting << false
                                         << QList<State>{State::connecting} << false;
  QTest::newRow("idle and idle") << false << engine_status::disconnected << false << QList<State>{} << false;
  // An answer the service does not know must leave the session as it is.
  QTest::newRow("odd answer") << true << QStringLiteral("paused") << false << QList<State>{} << false;
  // The fake's status says disconnected, but the query itself fails. A failed query is no proof
  // that the tunnel has gone, so nothing may change.
  QTest::newRow("query fails") << true << engine_status::disconnected << true << QList<State>{} << false;
}

// Each row puts the service in a starting state, gives the engine an answer and runs one
// synchronisation. The error is expected exactly when a drop is, so the two cannot drift apart.
void TestVpnService::syncWithNative() {
  QFETCH(bool, startConnected);
  QFETCH(QString, engineAnswer);
  QFETCH(bool, queryFails);
  QFETCH(QList<State>, emitted);
  QFETCH(bool, dropped);
  Rig r;
  if (startConnected) r.connected();
  QSignalSpy drops(&r.service, &VpnService::tunnelDropped);
  r.engine.engineStatus = engineAnswer;
  r.engine.statusFails = queryFails;
  test::runTask(r.service.syncWithNative());
  QCOMPARE(r.states, emitted);
  QCOMPARE(drops.count(), dropped ? 1 : 0);
  QCOMPARE(r.service.lastError().has_value(), dropped);
  if (emitted == QList<State>{State::disconnected}) QCOMPARE(r.service.status(), kIdleVpnStatus);
  if (!startConnected && emitted == QList<State>{State::connected}) {
    // A session found running gets the selected group and its time starts running.
    QCOMPARE(r.service.status().server, std::optional<VpnServer>(autoVpnServer()));
    // The time counts from when the session was found. 900 ms allows for a first tick that comes a
    // little early.
    QTRY_VERIFY_WITH_TIMEOUT(r.service.status().elapsed >= std::chrono::milliseconds(900), 3000);
  }
}

// After 1100 ms one tick should have come, so the time must lie from 900 ms up to but not
// including 2000 ms. Each tick tells the status, hence a connected entry although connected()
// emptied the list.
void TestVpnService::sessionTicker() {
  Rig r;
  r.connected();
  QTest::qWait(1100);
  const auto elapsed = r.service.status().elapsed;
  QVERIFY2(elapsed >= std::chrono::milliseconds(900) && elapsed < std::chrono::milliseconds(2000),
           qPrintable(QString::number(elapsed.count())));
  QVERIFY(r.states.size() >= 1 && r.states.last() == State::connected);
  test::runTask(r.service.disconnect());
  // Waits past another tick: the disconnect must have stopped the clock, or the idle status would
  // gain a time.
  QTest::qWait(1100);
  QCOMPARE(r.service.status(), kIdleVpnStatus);
}

// Reads the server groups without making a session: no configuration is kept and the engine is not
// started. A later failure is swallowed and leaves the known groups, the idle status and the count
// of changed signals as they were.
void TestVpnService::prefetchReadsServersAndNeverFails() {
  Rig r;
  QSignalSpy changed(&r.service, &VpnService::changed);
  test::runTask(r.service.prefetchServers());
  QCOMPARE(changed.size(), 1);
  QCOMPARE(r.service.selectorOptions().size(), 3);
  QVERIFY(!r.service.currentConfig());
  QVERIFY(r.engine.startedWith.isEmpty());
  r.api.failure = std::make_exception_ptr(ApiException(QStringLiteral("down"), 503));
  test::runTask(r.service.prefetchServers());
  QCOMPARE(changed.size(), 1);
  QCOMPARE(r.service.selectorOptions().size(), 3);
  QCOMPARE(r.service.status(), kIdleVpnStatus);
}

// At sign-out: the last error, the servers and their measurements go, so the next account
// meets none of them; a tunnel still up is left to the disconnect the sign-out makes.
void TestVpnService::forgetAccountDropsWhatCameFromIt() {
  Rig r;
  test::runTask(r.service.prefetchServers());
  const QString tag = r.service.endpoints().keys().value(0);
  QVERIFY(!tag.isEmpty());
  test::runTask(r.service.pingServerTag(tag));
  // -2 is what measuredPing gives for a tag without a measurement, as the check after
  // forgetAccount shows; anything else means the ping was recorded.
  QVERIFY(r.service.measuredPing(tag) != -2);
  r.api.failure = std::make_exception_ptr(ApiException(QStringLiteral("Server said 404"), 404));
  // This connect is made to fail so that there is an error for forgetAccount to clear.
  test::runTask(r.service.connect());
  QCOMPARE(r.service.lastError(), std::optional<QString>(QStringLiteral("No active subscription on this account.")));

  QSignalSpy options(&r.service, &VpnService::selectorOptionsChanged);
  QSignalSpy changed(&r.service, &VpnService::changed);
  r.service.forgetAccount();
  // Error, servers and measurements go in one step, so listeners are told once and not once for
  // each of them.
  QCOMPARE(options.size(), 1);
  QCOMPARE(changed.size(), 1);
  QVERIFY(!r.service.lastError());
  QVERIFY(!r.service.property("hasLastError").toBool());
  QVERIFY(r.service.selectorOptions().isEmpty());
  QVERIFY(r.service.endpoints().isEmpty());
  QVERIFY(r.service.pings().isEmpty());
  QCOMPARE(r.service.measuredPing(tag), -2);
  QCOMPARE(r.service.status(), kIdleVpnStatus);
  // The device's own choices are not the account's.
  QCOMPARE(r.service.selectedServer(), autoVpnServer());
}

// Work begun for one account can finish after it was forgotten. Both a ping and a prefetch are
// held across forgetAccount, and their late results must be thrown away, or the next account would
// see the former one's servers.
void TestVpnService::serversOfAForgottenAccountAreDropped() {
  Rig r;
  test::runTask(r.service.prefetchServers());
  const QString tag = r.service.endpoints().keys().value(0);
  // A measurement on its way at sign-out.
  auto ping = r.service.pingServerTag(tag);
  r.service.forgetAccount();
  // The ping finishes only here, after the measurements were cleared; a stored result would fill
  // them again.
  test::runTask(std::move(ping));
  QVERIFY(r.service.pings().isEmpty());

  // A prefetch on its way at sign-out.
  OneShot gate;
  r.api.gate = &gate;
  auto prefetch = r.service.prefetchServers();
  r.service.forgetAccount();
  gate.fire();
  test::runTask(std::move(prefetch));
  r.api.gate = nullptr;
  QVERIFY(r.service.selectorOptions().isEmpty());
  QVERIFY(r.service.endpoints().isEmpty());

  // The next account's own fetch fills them again.
  test::runTask(r.service.prefetchServers());
  QCOMPARE(r.service.selectorOptions().size(), 3);
}

// The engine's own exit reaches the service through the engine interface at once, without waiting
// for a synchronisation; it is a drop only while the tunnel is up.
void TestVpnService::engineExitOnItsOwn_data() {
  QTest::addColumn<bool>("up");
  QTest::newRow("while connected") << true;
  QTest::newRow("while disconnected") << false;
}

void TestVpnService::engineExitOnItsOwn() {
  QFETCH(bool, up);
  Rig r;
  if (up) r.connected();
  QSignalSpy drops(&r.service, &VpnService::tunnelDropped);
  // The checks follow with no event loop run and no synchronisation between, so the service must
  // have handled the exit within this call. The 3 is the exit code expected in the message.
  r.engine.exitOnItsOwn(3);
  QCOMPARE(r.service.status(), kIdleVpnStatus);
  QCOMPARE(drops.size(), up ? 1 : 0);
  QCOMPARE(r.states, up ? QList<State>{State::disconnected} : QList<State>{});
  QCOMPARE(r.service.lastError(), up ? std::optional<QString>(QStringLiteral(
                                           "The VPN connection dropped: sing-box stopped unexpectedly (exit code 3)."))
                                     : std::nullopt);
  // The service believed the report as it came and did not ask the engine for its status.
  QCOMPARE(r.engine.statusCalls, 0);
}

// Each property group notifies on its own signal and only when it changed: the session clock's
// tick tells the elapsed time alone, so the bindings on anything else are left alone each second.
void TestVpnService::signalsNameWhatChanged() {
  Rig r;
  const QList<QByteArray> names{"changed",          "stateChanged",         "elapsedSecondsChanged",
                                "latencyMsChanged", "sessionServerChanged", "selectedServerChanged",
                                "lastErrorChanged", "switchingToChanged",   "pingsCleared"};
  // QSignalSpy can be neither copied nor moved, so the map holds pointers.
  std::map<QByteArray, std::unique_ptr<QSignalSpy>> spies;
  for (const QByteArray& name : names)
    spies[name] = std::make_unique<QSignalSpy>(&r.service, QByteArray("2" + name + "()").constData());
  // Lists the signals heard since the last call, in the order of names, and starts the count
  // again. Silent ones are left out, so an exact match also proves that none of the others fired.
  const auto counts = [&] {
    QStringList heard;
    for (const QByteArray& name : names) {
      if (!spies[name]->isEmpty())
        heard << QStringLiteral("%1=%2").arg(QString::fromLatin1(name)).arg(spies[name]->size());
      spies[name]->clear();
    }
    return heard.join(u' ');
  };

  test::runTask(r.service.connect());
  // Two changes of state, connecting and connected, but latency and server are set once. The time
  // goes from 0 to 0, so its signal stays silent.
  QCOMPARE(counts(), QStringLiteral("changed=2 stateChanged=2 latencyMsChanged=1 sessionServerChanged=1"));

  // A coarse timer may tick a little early: the first whole second can come with the second tick.
  QTRY_COMPARE_WITH_TIMEOUT(r.service.property("elapsedSeconds").toInt(), 1, 2500);
  QCOMPARE(counts(), QStringLiteral("elapsedSecondsChanged=1"));

  test::runTask(r.service.disconnect());
  // Going idle takes the time from 1 back to 0 and empties latency and server, so each of those
  // tells one more change.
  QCOMPARE(counts(), QStringLiteral("changed=2 stateChanged=2 elapsedSecondsChanged=1 latencyMsChanged=1 "
                                    "sessionServerChanged=1"));

  r.api.failure = std::make_exception_ptr(ApiException(QStringLiteral("Server said 404"), 404));
  test::runTask(r.service.connect());
  // The attempt failed before any latency or server was set. The error signal comes once: there
  // was no earlier error to clear at the start.
  QCOMPARE(counts(), QStringLiteral("changed=2 stateChanged=2 lastErrorChanged=1"));

  r.service.selectServer(vpnServerCatalogue().last());
  QCOMPARE(counts(), QStringLiteral("changed=1 selectedServerChanged=1"));

  r.api.failure = nullptr;
  test::runTask(r.service.prefetchServers());
  test::runTask(r.service.pingServerTag(r.service.endpoints().keys().value(0)));
  QVERIFY(!r.service.pings().isEmpty());
  // Called only to empty the spies, so that the prefetch and the ping do not count below.
  counts();
  r.service.forgetAccount();
  // The error from the failed connect above is still there after the prefetch, which is why
  // forgetting the account tells lastErrorChanged.
  QCOMPARE(counts(), QStringLiteral("changed=1 lastErrorChanged=1 pingsCleared=1"));
}

// Needs no display: it runs on a QCoreApplication, whose event loop drives the timers and waits
// used above.
QTEST_GUILESS_MAIN(TestVpnService)
#include "tst_vpn_service.moc"

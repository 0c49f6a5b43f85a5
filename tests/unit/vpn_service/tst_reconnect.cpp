// Reconnecting after a drop: the back-off and stop rules as a table, then the VPN service's
// retries with a fake engine and backend on a schedule of milliseconds.
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest>

#include "api/api_exception.h"
#include "support/vpn_test_support.h"
#include "vpn/reconnect.h"
#include "vpn/vpn_service.h"

using namespace orvex;
using namespace std::chrono_literals;
using State = VpnConnectionState;

namespace {

QString describe(const ReconnectPolicy::Decision& decision) {
  switch (decision.verdict) {
    case ReconnectPolicy::Verdict::retry:
      return QStringLiteral("retry #%1 after %2").arg(decision.attempt).arg(decision.delay.count());
    case ReconnectPolicy::Verdict::stopRepeating: return QStringLiteral("stop: repeating");
    case ReconnectPolicy::Verdict::stopRefused: return QStringLiteral("stop: refused");
  }
  return {};
}

// Waits small enough for a test, in the client's proportions.
ReconnectSchedule quickSchedule(std::chrono::milliseconds window = 400ms) {
  ReconnectSchedule schedule;
  schedule.delays = {20ms, 40ms, 60ms};
  schedule.steady = 80ms;
  schedule.quickDropWindow = window;
  return schedule;
}

struct Rig {
  explicit Rig(std::chrono::milliseconds window = 400ms) { service.setReconnectSchedule(quickSchedule(window)); }
  test::FakeVpnApi api;
  test::FakeVpnEngine engine;
  test::TestSettings settings{true};
  VpnService service{api, *settings.settings, engine};
  QSignalSpy dropped{&service, &VpnService::tunnelDropped};
  QSignalSpy ended{&service, &VpnService::sessionEnded};
  QSignalSpy gaveUp{&service, &VpnService::reconnectGaveUp};

  void connect() {
    test::runTask(service.connect());
    QCOMPARE(service.status().state, State::connected);
  }
  // sing-box found gone by a synchronisation, as after its exit or a wake.
  void drop() {
    engine.engineStatus = engine_status::disconnected;
    test::runTask(service.syncWithNative());
  }
};

}  // namespace

class TestReconnect : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // Events, at milliseconds on the policy's clock: "up T" the tunnel came up, "drop T" it dropped,
  // "fail" an attempt failed, "refused" the backend refused the account, "reset" the user ended
  // the session. Each drop or failure gives one decision, in order.
  void policy_data() {
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QStringList>("decisions");
    QTest::newRow("the waits of the table, then every 60 s")
        << QStringList{"up 0", "drop 60000", "fail", "fail", "fail", "fail", "fail", "fail"}
        << QStringList{"retry #1 after 1000",  "retry #2 after 2000",  "retry #3 after 5000", "retry #4 after 10000",
                       "retry #5 after 30000", "retry #6 after 60000", "retry #7 after 60000"};
    QTest::newRow("two drops within ten seconds of coming up stop")
        << QStringList{"up 0", "drop 3000", "up 5000", "drop 9000"}
        << QStringList{"retry #1 after 1000", "stop: repeating"};
    QTest::newRow("the user's own connect counts as coming up")
        << QStringList{"up 0", "drop 500", "up 2000", "drop 2500"}
        << QStringList{"retry #1 after 1000", "stop: repeating"};
    QTest::newRow("a drop ten seconds after coming up is no quick one")
        << QStringList{"up 0", "drop 10000", "up 12000", "drop 22000"}
        << QStringList{"retry #1 after 1000", "retry #1 after 1000"};
    QTest::newRow("a session that held starts the waits afresh")
        << QStringList{"up 0", "drop 60000", "fail", "fail", "up 100000", "drop 200000"}
        << QStringList{"retry #1 after 1000", "retry #2 after 2000", "retry #3 after 5000", "retry #1 after 1000"};
    QTest::newRow("a quick drop goes on with the waits")
        << QStringList{"up 0", "drop 60000", "fail", "up 70000", "drop 71000", "up 80000", "drop 85000"}
        << QStringList{"retry #1 after 1000", "retry #2 after 2000", "retry #3 after 5000", "stop: repeating"};
    QTest::newRow("quick drops count only in a row")
        << QStringList{"up 0", "drop 1000", "up 2000", "drop 60000", "up 61000", "drop 62000"}
        << QStringList{"retry #1 after 1000", "retry #1 after 1000", "retry #2 after 2000"};
    QTest::newRow("a refused account stops at once")
        << QStringList{"up 0", "drop 60000", "fail", "refused"}
        << QStringList{"retry #1 after 1000", "retry #2 after 2000", "stop: refused"};
    QTest::newRow("the user's end of the session forgets the quick drop")
        << QStringList{"up 0", "drop 1000", "reset", "up 50000", "drop 51000"}
        << QStringList{"retry #1 after 1000", "retry #1 after 1000"};
    QTest::newRow("a drop with no tunnel seen up is no quick one")
        << QStringList{"drop 100", "fail", "drop 200"}
        << QStringList{"retry #1 after 1000", "retry #2 after 2000", "retry #1 after 1000"};
  }

  void policy() {
    QFETCH(QStringList, events);
    QFETCH(QStringList, decisions);
    ReconnectPolicy policy;
    const auto origin = ReconnectPolicy::Clock::time_point{} + 1000h;
    QStringList seen;
    for (const QString& event : events) {
      const QStringList parts = event.split(u' ');
      const auto at = origin + std::chrono::milliseconds(parts.value(1).toLongLong());
      if (parts[0] == u"up")
        policy.tunnelUp(at);
      else if (parts[0] == u"drop")
        seen << describe(policy.dropped(at));
      else if (parts[0] == u"fail")
        seen << describe(policy.attemptFailed(false));
      else if (parts[0] == u"refused")
        seen << describe(policy.attemptFailed(true));
      else if (parts[0] == u"reset")
        policy.reset();
      else
        QFAIL(qPrintable(event));
    }
    QCOMPARE(seen, decisions);
  }

  // A drop is retried after the first wait; the tunnel comes back on the same options.
  void reconnectsAfterADrop() {
    Rig r;
    test::runTask(r.settings.settings->setAdsBlockEnabled(true));
    r.connect();
    QSignalSpy retrying(&r.service, &VpnService::reconnectingChanged);
    QList<State> states;
    QObject::connect(&r.service, &VpnService::statusEmitted, &r.service,
                     [&](const VpnStatus& status) { states << status.state; });
    r.drop();
    QCOMPARE(r.dropped.count(), 1);
    QCOMPARE(r.service.status().state, State::disconnected);
    QVERIFY(r.service.reconnecting());
    QCOMPARE(r.service.reconnectAttempt(), 1);
    QCOMPARE(r.service.lastError().value_or(QString()),
             QStringLiteral("The VPN connection dropped: sing-box is no longer running."));
    QTRY_COMPARE_WITH_TIMEOUT(r.service.status().state, State::connected, 3000);
    QVERIFY(!r.service.reconnecting());
    QVERIFY(!r.service.lastError());
    QCOMPARE(states, (QList<State>{State::disconnected, State::connecting, State::connected}));
    QCOMPARE(retrying.count(), 2);
    QCOMPARE(r.api.calls.size(), 2);
    QCOMPARE(r.api.calls.last().adsBlock, true);
    QCOMPARE(r.engine.startedWith.size(), 2);
    // Nobody asked for the end of the session.
    QCOMPARE(r.ended.count(), 0);
  }

  // Attempts that fail wait longer each time; one the backend refuses for the account ends them.
  void failedAttemptsBackOffAndARefusalStops() {
    Rig r;
    r.connect();
    r.api.failure = std::make_exception_ptr(ApiException(QStringLiteral("Service Unavailable"), 503));
    QList<qint64> attemptsAt;
    QElapsedTimer clock;
    QObject::connect(&r.service, &VpnService::statusEmitted, &r.service, [&](const VpnStatus& status) {
      if (status.state == State::connecting) attemptsAt << clock.elapsed();
    });
    clock.start();
    r.drop();
    QTRY_COMPARE_WITH_TIMEOUT(attemptsAt.size(), 5, 5000);
    QVERIFY(r.service.reconnecting());
    QCOMPARE(r.service.reconnectAttempt(), 6);
    QCOMPARE(r.service.lastError().value_or(QString()),
             QStringLiteral("The VPN config service is unavailable. Please try again."));
    // 20, 40, 60, then 80 ms each (timers may fire up to 5 % early).
    const QList<qint64> waits{20, 40, 60, 80, 80};
    for (int i = 0; i < waits.size(); ++i) {
      const qint64 gap = attemptsAt[i] - (i == 0 ? 0 : attemptsAt[i - 1]);
      QVERIFY2(gap >= waits[i] * 95 / 100, qPrintable(QStringLiteral("wait %1 was %2 ms").arg(i + 1).arg(gap)));
    }

    r.api.failure = std::make_exception_ptr(ApiException(QStringLiteral("Not Found"), 404));
    QTRY_VERIFY_WITH_TIMEOUT(!r.service.reconnecting(), 3000);
    const qsizetype calls = r.api.calls.size();
    QTest::qWait(300);
    QCOMPARE(r.api.calls.size(), calls);
    QCOMPARE(r.service.status().state, State::disconnected);
    QCOMPARE(r.service.lastError().value_or(QString()), QStringLiteral("No active subscription on this account."));
    QCOMPARE(r.gaveUp.count(), 1);
    QCOMPARE(r.gaveUp.at(0).at(0).toBool(), false);
  }

  // The tunnel comes up and drops again at once: the retries end and the message says why.
  void repeatedQuickDropsStopAndSaySo() {
    Rig r(2000ms);
    r.connect();
    r.drop();
    QTRY_COMPARE_WITH_TIMEOUT(r.service.status().state, State::connected, 3000);
    r.drop();
    QCOMPARE(r.dropped.count(), 2);
    QVERIFY(!r.service.reconnecting());
    QCOMPARE(r.service.status().state, State::disconnected);
    QVERIFY2(r.service.lastError().value_or(QString()).contains(QStringLiteral("stopped reconnecting")),
             qPrintable(r.service.lastError().value_or(QString())));
    QTest::qWait(200);
    QCOMPARE(r.api.calls.size(), 2);
    QCOMPARE(r.gaveUp.count(), 1);
    QCOMPARE(r.gaveUp.at(0).at(0).toBool(), true);
  }

  // Whatever ends the retries ends them at once, with no attempt after it. The user's disconnect
  // ends the session (the kill switch lets go); the option turned off leaves things as after a
  // drop without retries.
  void stopsAtOnce_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("duringAnAttempt");
    QTest::addColumn<int>("sessionsEnded");
    QTest::newRow("disconnect between attempts") << "disconnect" << false << 1;
    QTest::newRow("disconnect during an attempt") << "disconnect" << true << 1;
    QTest::newRow("planet or tray toggle between attempts") << "toggle" << false << 1;
    QTest::newRow("option turned off between attempts") << "option" << false << 0;
  }

  void stopsAtOnce() {
    QFETCH(QString, how);
    QFETCH(bool, duringAnAttempt);
    QFETCH(int, sessionsEnded);
    Rig r;
    r.connect();
    r.api.failure = std::make_exception_ptr(ApiException(QStringLiteral("Bad Gateway"), 502));
    OneShot fetchGate;
    if (duringAnAttempt) r.api.gate = &fetchGate;
    r.drop();
    if (duringAnAttempt) QTRY_COMPARE_WITH_TIMEOUT(r.service.status().state, State::connecting, 3000);
    QVERIFY(r.service.reconnecting());
    const qsizetype callsBefore = r.api.calls.size();

    if (how == u"disconnect")
      test::runTask(r.service.disconnect());
    else if (how == u"toggle")
      test::runTask(r.service.toggle());
    else
      test::runTask(r.settings.settings->setAutoReconnect(false));
    QVERIFY(!r.service.reconnecting());
    QCOMPARE(r.ended.count(), sessionsEnded);
    if (duringAnAttempt) fetchGate.fire();
    QTest::qWait(300);
    QCOMPARE(r.api.calls.size(), callsBefore);
    QCOMPARE(r.service.status().state, State::disconnected);
    QVERIFY(!r.service.reconnecting());
    // Ended from outside, not given up.
    QCOMPARE(r.gaveUp.count(), 0);
  }

  // A network that came up (or a wake) brings the attempt waited for forward; the back-off goes on
  // from where it was.
  void aNewNetworkTriesAtOnce() {
    Rig r;
    ReconnectSchedule schedule = quickSchedule();
    schedule.delays = {20ms};
    schedule.steady = 60s;
    r.service.setReconnectSchedule(schedule);
    r.connect();
    r.api.failure = std::make_exception_ptr(ApiException(QStringLiteral("Network error. Check your connection.")));
    r.drop();
    QTRY_COMPARE_WITH_TIMEOUT(r.api.calls.size(), 2, 3000);
    QCOMPARE(r.service.reconnectAttempt(), 2);
    QTest::qWait(200);
    QCOMPARE(r.api.calls.size(), 2);
    r.api.failure = nullptr;
    r.service.retrySoon();
    QTRY_COMPARE_WITH_TIMEOUT(r.service.status().state, State::connected, 3000);
    QCOMPARE(r.api.calls.size(), 3);
    // Nothing waits any more: a second call does nothing.
    r.service.retrySoon();
    QTest::qWait(100);
    QCOMPARE(r.api.calls.size(), 3);
  }

  // With the option off a drop leaves the tunnel down, as before the option existed.
  void optionOffLeavesTheTunnelDown() {
    Rig r;
    test::runTask(r.settings.settings->setAutoReconnect(false));
    r.connect();
    r.drop();
    QVERIFY(!r.service.reconnecting());
    QTest::qWait(200);
    QCOMPARE(r.service.status().state, State::disconnected);
    QCOMPARE(r.api.calls.size(), 1);
  }
};

QTEST_GUILESS_MAIN(TestReconnect)
#include "tst_reconnect.moc"

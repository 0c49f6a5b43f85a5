// Latency probes over the real network stack, against listeners on 127.0.0.1 only.
#include <QElapsedTimer>
#include <QNetworkInterface>
#include <QSignalSpy>
#include <QTcpServer>
#include <QtTest>

#include "support/loopback_listeners.h"
#include "support/vpn_test_support.h"
#include "vpn/latency.h"
#include "vpn/vpn_service.h"
#ifndef _WIN32
#include <QTemporaryDir>

#include "vpn/engine/latency_probe.h"
#include "vpn/engine/vpn_engine_linux.h"
#endif

using namespace orvex;

namespace {
// The plain probe, and the engine's probe that leaves outside the tunnel (with no mark and no
// interface here: the listeners are on loopback).
ConnectMeasure measureNamed(const QString& name) {
#ifndef _WIN32
  // "Outside" exists as a row just where this branch is compiled in. The lambda fits the
  // four-argument probe to the three-argument ConnectMeasure by filling in a default ProbeRoute.
  if (name == QStringLiteral("outside"))
    return [](QString host, int port, std::chrono::milliseconds limit) {
      return measureTcpConnectOutside(std::move(host), port, limit, ProbeRoute{});
    };
#endif
  // On Windows the branch above is compiled out and the parameter would go unused. Any name other
  // than "outside" ends here, so a new row in measures() needs its own branch above.
  Q_UNUSED(name);
  return measureTcpConnect;
}

// Shared by the three _data slots below: Qt Test runs the matching test once for each row, and the
// test turns the string back into a probe through measureNamed().
void measures() {
  QTest::addColumn<QString>("measure");
  QTest::newRow("plain") << QStringLiteral("plain");
#ifndef _WIN32
  QTest::newRow("outside the tunnel") << QStringLiteral("outside");
#endif
}
}  // namespace

// Each test builds its own listeners, fakes and service on its stack, so no result depends on the
// order of the slots. A slot ending in _data supplies the rows for the slot of the same name
// without the suffix.
class TestLatency : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void listeningPortAnswers_data() { measures(); }
  void listeningPortAnswers();
  void closedPortFailsAtOnce_data() { measures(); }
  void closedPortFailsAtOnce();
  void silentPortFailsWithinThreeAttempts_data() { measures(); }
  void silentPortFailsWithinThreeAttempts();
#ifndef _WIN32
  void linuxEngineMeasuresLoopbackEndpoints();
  void defaultInterfaceFromTheMainTable_data();
  void defaultInterfaceFromTheMainTable();
#endif
  void serviceStoresWhatItMeasured();
  void sheetMeasuresOnceARunAndOnEveryRefresh();
  void probeOutlivesTheService();
};

void TestLatency::listeningPortAnswers() {
  QFETCH(QString, measure);
  QTcpServer server;
  QVERIFY(server.listen(QHostAddress::LocalHost));
  int accepted = 0;
  // One signal may find several connections queued, so the loop drains them until
  // nextPendingConnection() returns null. deleteLater() leaves the socket alive until the handler
  // has returned.
  QObject::connect(&server, &QTcpServer::newConnection, &server, [&] {
    while (QTcpSocket* socket = server.nextPendingConnection()) {
      ++accepted;
      socket->deleteLater();
    }
  });
  const auto latency =
      test::runTask(probeLatency(QStringLiteral("127.0.0.1"), server.serverPort(), measureNamed(measure)));
  QVERIFY(latency.has_value());
  // Zero is valid, since a loopback connection can take less than a millisecond.
  QVERIFY(*latency >= 0 && *latency < 1500);
  // The system can complete a handshake before Qt hands the socket over, so the probe may be done
  // while the count is still behind; hence the polling.
  QTRY_COMPARE(accepted, 3);  // three attempts, each a real connection, each closed again
}

void TestLatency::closedPortFailsAtOnce() {
  QFETCH(QString, measure);
  QElapsedTimer timer;
  timer.start();
  // The time of the whole call is held against the limit of a single attempt, so even one attempt
  // that waited its limit out would fail the check.
  const auto latency =
      test::runTask(probeLatency(QStringLiteral("127.0.0.1"), test::closedLoopbackPort(), measureNamed(measure)));
  QVERIFY(!latency);
  // A refusal ends an attempt; waiting out the 1.5 s limit would mean the refusal went unseen.
  QVERIFY2(timer.elapsed() < 1500, qPrintable(QString::number(timer.elapsed())));
}

void TestLatency::silentPortFailsWithinThreeAttempts() {
  QFETCH(QString, measure);
  test::SilentLoopbackPort silent;
  QVERIFY(silent.isValid());
  QElapsedTimer timer;
  timer.start();
  // With 1.5 s for each attempt, three make about 4500 ms. Giving up after two would end near 3000
  // ms and miss the lower bound of 4000.
  const auto latency = test::runTask(probeLatency(QStringLiteral("127.0.0.1"), silent.port(), measureNamed(measure)));
  // Read once, before the checks and the log line, so that both bounds and the message use the
  // same figure.
  const qint64 elapsed = timer.elapsed();
  QVERIFY(!latency);
  qInfo() << "silent endpoint gave up after" << elapsed << "ms";
  // Three attempts that each waited for their limit, and no more than that.
  QVERIFY2(elapsed >= 4000 && elapsed < 6500, qPrintable(QString::number(elapsed)));
}

void TestLatency::serviceStoresWhatItMeasured() {
  QTcpServer server;
  QVERIFY(server.listen(QHostAddress::LocalHost));
  test::FakeVpnApi api;
  api.config = test::sampleVpnConfig(QStringLiteral("127.0.0.1"), server.serverPort());
  test::FakeVpnEngine engine;
  test::TestSettings settings;
  // Declared after the api, the settings and the engine, so it is destroyed before the objects it
  // was given.
  VpnService service(api, *settings.settings, engine);
  // The service learns the endpoints from the fetched configuration, so a fetch has to finish
  // before a tag can be pinged.
  test::runTask(service.prefetchServers());

  // No endpoint for the tag: none, and nothing stored.
  QVERIFY(!test::runTask(service.pingServerTag(QStringLiteral("Стелс § 2"))));
  QVERIFY(!service.pings().contains(QStringLiteral("Стелс § 2")));

  const auto measured = test::runTask(service.pingServerTag(QStringLiteral("Быстрый")));
  QVERIFY(measured.has_value());
  // For a missing key value() would give an empty optional; as measured is known to hold a number
  // by now, equality proves that the entry was stored.
  QCOMPARE(service.pings().value(QStringLiteral("Быстрый")), measured);
  QCOMPARE(service.measuredPing(QStringLiteral("Быстрый")), *measured);

  // The endpoint stops answering: none is stored too.
  const int closed = test::closedLoopbackPort();
  // The tag keeps its name and gets a port where nobody listens. The prefetch that follows brings
  // the new port to the service.
  api.config = test::sampleVpnConfig(QStringLiteral("127.0.0.1"), closed);
  test::runTask(service.prefetchServers());
  QVERIFY(!test::runTask(service.pingServerTag(QStringLiteral("Быстрый"))));
  // A failed measurement keeps its key with an empty value, while a tag without an endpoint leaves
  // no key at all. measuredPing() turns the empty value into -1.
  QVERIFY(service.pings().contains(QStringLiteral("Быстрый")));
  QCOMPARE(service.measuredPing(QStringLiteral("Быстрый")), -1);
}

// The server sheet: its first opening in a run measures the visible groups, a later opening does
// not, and its refresh always does.
void TestLatency::sheetMeasuresOnceARunAndOnEveryRefresh() {
  QTcpServer server;
  QVERIFY(server.listen(QHostAddress::LocalHost));
  int accepted = 0;
  QObject::connect(&server, &QTcpServer::newConnection, &server, [&] {
    while (QTcpSocket* socket = server.nextPendingConnection()) {
      ++accepted;
      socket->deleteLater();
    }
  });
  test::FakeVpnApi api;
  api.config = test::sampleVpnConfig(QStringLiteral("127.0.0.1"), server.serverPort());
  test::FakeVpnEngine engine;
  test::TestSettings settings;
  VpnService service(api, *settings.settings, engine);
  test::runTask(service.prefetchServers());
  // The second group has no endpoint in the sample configuration, so one pass over both makes
  // three connections, not six: the count goes 0, 3, 6.
  const QStringList visible{QStringLiteral("Быстрый"), QStringLiteral("Стелс § 2")};

  // Set up before the first pass so that no signal is missed. Two passes over one reachable group
  // give the two signals expected at the end.
  QSignalSpy measured(&service, &VpnService::pingMeasured);
  // Opened before the options were known: nothing to measure, and the first real opening still is.
  service.measureServersOnce({});
  service.measureServersOnce(visible);
  QTRY_COMPARE(accepted, 3);
  QVERIFY(service.measuredPing(QStringLiteral("Быстрый")) >= 0);
  service.measureServersOnce(visible);
  // The count is already 3, so a polling check would pass at once. The fixed wait gives an
  // unwanted second pass time to connect before the count is compared.
  QTest::qWait(300);
  QCOMPARE(accepted, 3);
  service.measureServers(visible);
  QTRY_COMPARE(accepted, 6);
  // Polled, because the last connection can be accepted before the signal of its pass is sent.
  QTRY_COMPARE(measured.count(), 2);
}

// The window closes (sign-out, quit) while a latency measurement waits on a silent endpoint: its
// remaining attempts must not reach the engine that went with the service.
void TestLatency::probeOutlivesTheService() {
  test::SilentLoopbackPort silent;
  QVERIFY(silent.isValid());
  test::FakeVpnApi api;
  api.config = test::sampleVpnConfig(QStringLiteral("127.0.0.1"), silent.port());
  // Engine and service are on the heap so that they can be destroyed in the middle of the
  // measurement.
  auto engine = std::make_unique<test::FakeVpnEngine>();
  test::TestSettings settings;
  auto service = std::make_unique<VpnService>(api, *settings.settings, *engine);
  test::runTask(service->prefetchServers());
  bool finished = false;
  // Starts as 0, not empty, so that the final comparison with nullopt can succeed only if the
  // coroutine assigned its result.
  std::optional<int> result = 0;
  const QString tag = QStringLiteral("Быстрый");
  // The coroutine reaches its captures through the lambda object. The lambda is therefore a named
  // local that outlives the task; a temporary would leave the captures dangling after the first
  // suspension.
  auto measure = [&]() -> QCoro::Task<> {
    result = co_await service->pingServerTag(tag);
    finished = true;
  };
  auto task = measure();
  // At 200 ms the first attempt is still within its 1500 ms limit, so the service goes away with
  // that attempt pending and two more to come.
  QTest::qWait(200);
  // The service goes first because it was built on a reference to the engine.
  service.reset();
  engine.reset();
  // Three full limits take about 4500 ms, so 6000 leaves room even if the probe runs to its end.
  // The wait is also needed because the coroutine writes to locals of this function.
  QTRY_VERIFY_WITH_TIMEOUT(finished, 6000);
  QCOMPARE(result, std::nullopt);
}

#ifndef _WIN32
// The engine binds its probes to the interface sing-box's own dialer would use: an endpoint on this
// machine (the stand-in backend's, a local proxy) is reached by loopback, not by the default
// route's interface, where it would fail.
void TestLatency::linuxEngineMeasuresLoopbackEndpoints() {
  QTcpServer server;
  QVERIFY(server.listen(QHostAddress::LocalHost));
  QObject::connect(&server, &QTcpServer::newConnection, &server, [&] {
    while (QTcpSocket* socket = server.nextPendingConnection()) socket->deleteLater();
  });
  // Declared before the engine, so the folder that holds its application and state paths is
  // removed only after the engine is gone.
  QTemporaryDir root;
  LinuxSingBoxOptions options;
  options.applicationDirectory = root.path();
  options.searchPath = false;
  options.stateDirectory = root.filePath(QStringLiteral("state"));
  VpnEngineLinux engine(options, std::make_shared<test::RecordingCommandRunner>());
  const auto latency = test::runTask(
      engine.measureConnect(QStringLiteral("127.0.0.1"), server.serverPort(), std::chrono::milliseconds(1500)));
  QVERIFY(latency.has_value());
  // An empty name means that the probe is bound to no interface.
  QCOMPARE(probeInterfaceFor(QStringLiteral("127.0.0.1")), QString());
  // This address is from a range reserved for documentation, so it should belong to none of the
  // machine's networks and falls through to the default route.
  QCOMPARE(probeInterfaceFor(QStringLiteral("192.0.2.77")), defaultRouteInterface());
  // An address on one of this machine's own networks goes by that network's interface.
  for (const QNetworkInterface& candidate : QNetworkInterface::allInterfaces())
    for (const QNetworkAddressEntry& entry : candidate.addressEntries())
      if (candidate.type() != QNetworkInterface::Loopback && (candidate.flags() & QNetworkInterface::IsUp) &&
          entry.ip().protocol() == QAbstractSocket::IPv4Protocol && entry.prefixLength() > 0)
        QCOMPARE(probeInterfaceFor(entry.ip().toString()), candidate.name());
}

// The rows pass the routing table as text, so the outcome doesn't depend on the routes of the
// machine running the test. An IPv4 default route needs a zero destination and a zero mask, and
// must be up.
void TestLatency::defaultInterfaceFromTheMainTable_data() {
  QTest::addColumn<QByteArray>("routes");
  QTest::addColumn<bool>("v6");
  QTest::addColumn<QString>("interfaceName");
  const QByteArray header = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
  QTest::newRow("one default") << header +
                                      "eth0\t00000000\t0101A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
                                      "eth0\t0001A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n"
                               << false << QStringLiteral("eth0");
  // The better route comes second, so taking the first default found would give wlan0 instead of
  // eth0.
  QTest::newRow("lowest metric wins") << header +
                                             "wlan0\t00000000\t0101A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n"
                                             "eth0\t00000000\t0102A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
                                      << false << QStringLiteral("eth0");
  // The tunnel's metric of 0 would win, so it has to be left out by name; of the remaining two,
  // 100 beats 600.
  QTest::newRow("the lowest metric, never the tunnel")
      << header +
             "orvex-tun\t00000000\t00000000\t0001\t0\t0\t0\t00000000\t0\t0\t0\n"
             "wlan0\t00000000\t0100A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n"
             "eth0\t00000000\t0101A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
             "eth0\t0001A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n"
      << false << QStringLiteral("eth0");
  // Flags 0002 lacks the lowest bit, which marks a route as up. Its metric of 0 must not count.
  QTest::newRow("a route that is down is no default")
      << header + "eth0\t00000000\t0101A8C0\t0002\t0\t0\t0\t00000000\t0\t0\t0\n"
      << false << QString();
  // The destination is zero here but the mask is not, so the route covers only part of the
  // addresses.
  QTest::newRow("a split half is no default") << header + "tun0\t00000000\t00000000\t0001\t0\t0\t0\t00000080\t0\t0\t0\n"
                                              << false << QString();
  QTest::newRow("no default route") << header + "eth0\t0001A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n"
                                    << false << QString();
  QTest::newRow("no routes") << header << false << QString();
  // Text that can't be parsed gives an empty name, the same answer as a table without a default
  // route.
  QTest::newRow("not a table") << QByteArray("garbage") << false << QString();
  // The IPv6 table has no header line. The eth0 route has the lower metric, 00000100 against
  // 00000400, but its prefix length is 40 and not 00, so it is no candidate.
  QTest::newRow("v6: the lowest metric, never loopback")
      << QByteArray(
             "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
             "fe800000000000000000000000000001 00000400 00000001 00000000 00000003 eth1\n"
             "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
             "00000000000000000000000000000000 ffffffff 00000001 00000000 00200200 lo\n"
             "20010db8000100000000000000000000 40 00000000000000000000000000000000 00 "
             "00000000000000000000000000000000 00000100 00000001 00000000 00000001 eth0\n")
      << true << QStringLiteral("eth1");
  // The v6 flag decides how the text is read; the format is not detected from the content.
  QTest::newRow("v6: an IPv4 table holds none")
      << header + "eth0\t00000000\t0101A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
      << true << QString();
}

void TestLatency::defaultInterfaceFromTheMainTable() {
  QFETCH(QByteArray, routes);
  QFETCH(bool, v6);
  QFETCH(QString, interfaceName);
  QCOMPARE(defaultRouteInterfaceIn(routes, v6), interfaceName);
}
#endif

// Creates a QCoreApplication, which gives the sockets and timers an event loop without needing a
// display.
QTEST_GUILESS_MAIN(TestLatency)
#include "tst_latency.moc"

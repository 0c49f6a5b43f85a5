// Latency probes over the real network stack, against listeners on 127.0.0.1 only.
#include <QElapsedTimer>
#include <QTcpServer>
#include <QtTest>

#include "support/loopback_listeners.h"
#include "support/vpn_test_support.h"
#include "vpn/latency.h"
#include "vpn/vpn_service.h"

using namespace orvex;

class TestLatency : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void listeningPortAnswers();
  void closedPortFailsAtOnce();
  void silentPortFailsWithinThreeAttempts();
  void serviceStoresWhatItMeasured();
};

void TestLatency::listeningPortAnswers() {
  QTcpServer server;
  QVERIFY(server.listen(QHostAddress::LocalHost));
  int accepted = 0;
  QObject::connect(&server, &QTcpServer::newConnection, &server, [&] {
    while (QTcpSocket* socket = server.nextPendingConnection()) {
      ++accepted;
      socket->deleteLater();
    }
  });
  const auto latency = test::runTask(probeLatency(QStringLiteral("127.0.0.1"), server.serverPort()));
  QVERIFY(latency.has_value());
  QVERIFY(*latency >= 0 && *latency < 1500);
  QTRY_COMPARE(accepted, 3);  // three attempts, each a real connection, each closed again
}

void TestLatency::closedPortFailsAtOnce() {
  QElapsedTimer timer;
  timer.start();
  const auto latency = test::runTask(probeLatency(QStringLiteral("127.0.0.1"), test::closedLoopbackPort()));
  QVERIFY(!latency);
  // A refusal ends an attempt; waiting out the 1.5 s limit would mean the refusal went unseen.
  QVERIFY2(timer.elapsed() < 1500, qPrintable(QString::number(timer.elapsed())));
}

void TestLatency::silentPortFailsWithinThreeAttempts() {
  test::SilentLoopbackPort silent;
  QVERIFY(silent.isValid());
  QElapsedTimer timer;
  timer.start();
  const auto latency = test::runTask(probeLatency(QStringLiteral("127.0.0.1"), silent.port()));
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
  VpnService service(api, *settings.settings, engine);
  test::runTask(service.prefetchServers());

  // No endpoint for the tag: none, and nothing stored.
  QVERIFY(!test::runTask(service.pingServerTag(QStringLiteral("Стелс § 2"))));
  QVERIFY(!service.pings().contains(QStringLiteral("Стелс § 2")));

  const auto measured = test::runTask(service.pingServerTag(QStringLiteral("Быстрый")));
  QVERIFY(measured.has_value());
  QCOMPARE(service.pings().value(QStringLiteral("Быстрый")), measured);
  QCOMPARE(service.measuredPing(QStringLiteral("Быстрый")), *measured);

  // The endpoint stops answering: none is stored too.
  const int closed = test::closedLoopbackPort();
  api.config = test::sampleVpnConfig(QStringLiteral("127.0.0.1"), closed);
  test::runTask(service.prefetchServers());
  QVERIFY(!test::runTask(service.pingServerTag(QStringLiteral("Быстрый"))));
  QVERIFY(service.pings().contains(QStringLiteral("Быстрый")));
  QCOMPARE(service.measuredPing(QStringLiteral("Быстрый")), -1);
}

QTEST_GUILESS_MAIN(TestLatency)
#include "tst_latency.moc"

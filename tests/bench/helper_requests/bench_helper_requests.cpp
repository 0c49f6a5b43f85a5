// What asking the helper costs the window: the round trip of a status request on the window's
// kept connection, and a whole connect and disconnect through the helper with the stand-in
// sing-box told to start at once, so that the figure is the helper's and the window's part (compare
// bench_vpn_connect, the same in one process). Prints figures; asserts no time.
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cstdio>

#include "support/await.h"
#include "support/helper_process_linux.h"
#include "support/vpn_test_support.h"
#include "vpn/engine/vpn_engine_helper_linux.h"

using namespace orvex;

namespace {
double percentile(QList<double> values, double p) {
  std::sort(values.begin(), values.end());
  return values.isEmpty() ? 0 : values.at(qMin(values.size() - 1, qsizetype(p * double(values.size()))));
}
}  // namespace

class BenchHelperRequests : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void roundTrips() {
    QTemporaryDir root;
    test::HelperProcess helper(root, QStringLiteral(ORVEX_HELPER_EXE), QStringLiteral(ORVEX_HELPER_CONFIG),
                               {QStringLiteral("SINGBOX_STANDIN_START_DELAY_MS=0")});
    QVERIFY(helper.listening());
    HelperVpnEngine engine(std::make_shared<HelperConnection>(helper.socket()));
    QCOMPARE(test::runTask(engine.status()), engine_status::disconnected);

    const int statusRounds = qEnvironmentVariableIntValue("ORVEX_BENCH_ROUNDS") > 0
                                 ? qEnvironmentVariableIntValue("ORVEX_BENCH_ROUNDS")
                                 : 2000;
    QList<double> status;
    for (int i = 0; i < statusRounds; ++i) {
      QElapsedTimer clock;
      clock.start();
      test::runTask(engine.status());
      status.append(double(clock.nsecsElapsed()) / 1000.0);
    }
    std::printf("status round trip over %d requests: median %.1f us, p95 %.1f us, p99 %.1f us\n", statusRounds,
                percentile(status, 0.5), percentile(status, 0.95), percentile(status, 0.99));

    const QString config = QString::fromStdString(test::sampleVpnConfig(QStringLiteral("127.0.0.1"), 9).dump());
    QList<double> connects;
    QList<double> disconnects;
    for (int i = 0; i < 20; ++i) {
      QElapsedTimer clock;
      clock.start();
      test::runTask(engine.start(config));
      connects.append(double(clock.nsecsElapsed()) / 1e6);
      clock.restart();
      test::runTask(engine.stop());
      disconnects.append(double(clock.nsecsElapsed()) / 1e6);
    }
    std::printf("connect through the helper (stand-in sing-box), 20 rounds: median %.1f ms, max %.1f ms\n",
                percentile(connects, 0.5), percentile(connects, 1.0));
    std::printf("disconnect through the helper, 20 rounds: median %.1f ms, max %.1f ms\n", percentile(disconnects, 0.5),
                percentile(disconnects, 1.0));
  }
};

QTEST_GUILESS_MAIN(BenchHelperRequests)
#include "bench_helper_requests.moc"

// Latency accuracy, loopback-only approximation: the client's probe against a listener on
// 127.0.0.1, next to the true handshake time measured with a plain blocking connect() in the
// same moment. On loopback the true time is a few microseconds, so the figures show what the
// client adds to a measurement (event-loop delay, whole-millisecond reading), not how it tracks a
// long path. Then a pass over six groups in batches of four with every endpoint silent.
//
//   ./bench_latency_accuracy [probes]     (default 200)
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "support/loopback_listeners.h"
#include "support/vpn_test_support.h"
#include "vpn/latency.h"
#include "vpn/vpn_service.h"

using namespace orvex;

namespace {

double rawConnectMs(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(quint16(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  QElapsedTimer timer;
  timer.start();
  const int rc = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  const double ms = timer.nsecsElapsed() / 1e6;
  ::close(fd);
  return rc == 0 ? ms : -1;
}

double percentile(QList<double> values, double p) {
  std::sort(values.begin(), values.end());
  return values.isEmpty() ? 0 : values[qMin(values.size() - 1, int(values.size() * p))];
}

QCoro::Task<> pingAll(VpnService& service, QStringList tags, int& done) {
  for (const QString& tag : tags) co_await service.pingServerTag(tag);
  ++done;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int probes = argc > 1 ? QByteArray(argv[1]).toInt() : 200;

  QTcpServer server;
  server.listen(QHostAddress::LocalHost);
  QObject::connect(&server, &QTcpServer::newConnection, &server, [&server] {
    while (QTcpSocket* socket = server.nextPendingConnection()) socket->deleteLater();
  });
  QList<double> truth, measured, error;
  for (int i = 0; i < probes; ++i) {
    const double trueMs = rawConnectMs(server.serverPort());
    const auto probe =
        test::awaitTask(measureTcpConnect(QStringLiteral("127.0.0.1"), server.serverPort(), std::chrono::milliseconds(1500)));
    if (!probe || trueMs < 0) continue;
    truth.append(trueMs);
    measured.append(*probe);
    error.append(*probe - trueMs);
  }
  std::printf("latency accuracy on loopback, %lld probes (ms)\n", static_cast<long long>(measured.size()));
  std::printf("  true handshake   median %7.3f  p95 %7.3f\n", percentile(truth, 0.5), percentile(truth, 0.95));
  std::printf("  client measured  median %7.3f  p95 %7.3f\n", percentile(measured, 0.5), percentile(measured, 0.95));
  std::printf("  error            median %7.3f  p95 %7.3f  max %7.3f   (aim: within 1 ms + 2 %%)\n",
              percentile(error, 0.5), percentile(error, 0.95), percentile(error, 1.0));

  // Six groups whose endpoints never answer, measured four at a time.
  test::SilentLoopbackPort silent;
  test::FakeVpnApi api;
  nlohmann::ordered_json outbounds = nlohmann::ordered_json::array();
  QStringList tags;
  for (int i = 1; i <= 6; ++i) {
    const std::string tag = "group-" + std::to_string(i);
    tags.append(QString::fromStdString(tag));
    outbounds.push_back({{"type", "vless"}, {"tag", tag}, {"server", "127.0.0.1"}, {"server_port", silent.port()}});
  }
  api.config = {{"outbounds", outbounds}};
  test::FakeVpnEngine engine;
  test::TestSettings settings;
  VpnService service(api, *settings.settings, engine);
  test::awaitTask(service.prefetchServers());
  QElapsedTimer pass;
  pass.start();
  for (int batch = 0; batch < tags.size(); batch += 4) {
    const QStringList members = tags.mid(batch, 4);
    int done = 0;
    std::vector<QCoro::Task<>> running;
    for (const QString& tag : members) running.push_back(pingAll(service, {tag}, done));
    while (done < members.size()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  }
  const double passMs = pass.nsecsElapsed() / 1e6;
  int none = 0;
  for (const QString& tag : tags) none += service.pings().value(tag).has_value() ? 0 : 1;
  std::printf("dead pass: 6 groups in batches of 4 took %.0f ms; %d of 6 gave none; batch time 4500 ms, aim <= 9000\n",
              passMs, none);
  return 0;
}

// Latency accuracy.
//
// Delay line (needs root, as in the dev container): the benchmark moves itself into a network
// namespace of its own and adds a TUN device there that carries 127.99.0.0/16 (loopback range
// only; the namespace has no other device, so nothing leaves it). A reader thread answers each SYN
// to 127.99.0.N with a SYN-ACK after N ms (20, 80, 200) and never answers 127.99.0.254. The
// client's probe is compared with the true delay.
//
// Without root it falls back to a loopback-only approximation: a listener on 127.0.0.1, whose true
// handshake time (a few microseconds) is taken with a blocking connect() in the same moment, so
// only what the client adds to a measurement shows.
//
// Both modes end with a pass over six groups in batches of four with every endpoint silent.
//
//   ./bench_latency_accuracy [probes]     (default 20 per delay, 200 on loopback)
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <atomic>
#include <thread>

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/if_tun.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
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

// --- delay line -------------------------------------------------------------------------------

int gTun = -1;
constexpr int kDeadOctet = 254;

bool sh(const char* command) {
  return std::system(command) == 0;
}

quint16 checksum(const quint8* data, size_t length, quint32 sum = 0) {
  for (size_t i = 0; i + 1 < length; i += 2) sum += quint32(data[i] << 8 | data[i + 1]);
  if (length % 2) sum += quint32(data[length - 1] << 8);
  while (sum >> 16) sum = (sum & 0xffff) + (sum >> 16);
  return quint16(~sum);
}

void answerSyn(std::vector<quint8> syn, int delayMs) {
  std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
  const size_t ihl = size_t(syn[0] & 15) * 4;
  const quint8* tcp = syn.data() + ihl;
  quint8 packet[40] = {};
  // IP header: from the endpoint back to the prober.
  packet[0] = 0x45;
  packet[3] = 40;
  packet[8] = 64;
  packet[9] = 6;
  std::memcpy(packet + 12, syn.data() + 16, 4);
  std::memcpy(packet + 16, syn.data() + 12, 4);
  const quint16 ipSum = checksum(packet, 20);
  packet[10] = quint8(ipSum >> 8);
  packet[11] = quint8(ipSum);
  quint8* reply = packet + 20;
  std::memcpy(reply, tcp + 2, 2);  // source port = their destination port
  std::memcpy(reply + 2, tcp, 2);
  reply[4] = 0, reply[5] = 0, reply[6] = 0x03, reply[7] = 0xe8;  // our sequence number
  quint32 ack = quint32(tcp[4]) << 24 | quint32(tcp[5]) << 16 | quint32(tcp[6]) << 8 | tcp[7];
  ++ack;
  reply[8] = quint8(ack >> 24), reply[9] = quint8(ack >> 16), reply[10] = quint8(ack >> 8), reply[11] = quint8(ack);
  reply[12] = 5 << 4;
  reply[13] = 0x12;  // SYN, ACK
  reply[14] = 0xff, reply[15] = 0xff;
  quint8 pseudo[12 + 20];
  std::memcpy(pseudo, packet + 12, 8);
  pseudo[8] = 0, pseudo[9] = 6, pseudo[10] = 0, pseudo[11] = 20;
  std::memcpy(pseudo + 12, reply, 20);
  const quint16 tcpSum = checksum(pseudo, sizeof pseudo);
  reply[16] = quint8(tcpSum >> 8);
  reply[17] = quint8(tcpSum);
  if (::write(gTun, packet, sizeof packet) < 0) std::perror("tun write");
}

void readTun(std::atomic<bool>* stop) {
  quint8 buffer[2048];
  while (!stop->load()) {
    pollfd entry{gTun, POLLIN, 0};
    if (::poll(&entry, 1, 100) <= 0) continue;
    const ssize_t length = ::read(gTun, buffer, sizeof buffer);
    if (length < 40 || (buffer[0] >> 4) != 4 || buffer[9] != 6) continue;
    const size_t ihl = size_t(buffer[0] & 15) * 4;
    const quint8 flags = buffer[ihl + 13];
    if (!(flags & 0x02) || (flags & 0x10)) continue;  // only a bare SYN is answered
    const int octet = buffer[19];
    if (octet == kDeadOctet) continue;
    std::thread(answerSyn, std::vector<quint8>(buffer, buffer + length), octet).detach();
  }
}

// Moves this process into a namespace of its own with the delay line; false without the rights.
bool setUpDelayLine() {
  if (::unshare(CLONE_NEWNET) != 0) return false;
  gTun = ::open("/dev/net/tun", O_RDWR);
  if (gTun < 0) return false;
  ifreq request{};
  std::strncpy(request.ifr_name, "orvexdly0", IFNAMSIZ - 1);
  request.ifr_flags = IFF_TUN | IFF_NO_PI;
  if (::ioctl(gTun, TUNSETIFF, &request) != 0) return false;
  return sh("ip link set lo up") && sh("ip link set orvexdly0 up") &&
         sh("sysctl -qw net.ipv4.conf.all.route_localnet=1 net.ipv4.conf.orvexdly0.route_localnet=1 "
            "net.ipv4.conf.all.rp_filter=0 net.ipv4.conf.orvexdly0.rp_filter=0") &&
         sh("ip route del local 127.0.0.0/8 dev lo table local") &&
         sh("ip route add local 127.0.0.1 dev lo table local 2>/dev/null; true") &&
         sh("ip route add 127.99.0.0/16 dev orvexdly0 src 127.0.0.1");
}

double rawConnectTo(const char* address, int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_port = htons(quint16(port));
  ::inet_pton(AF_INET, address, &target.sin_addr);
  QElapsedTimer timer;
  timer.start();
  const int rc = ::connect(fd, reinterpret_cast<sockaddr*>(&target), sizeof target);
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

int runDeadPass(const QString& host, int port);

int main(int argc, char** argv) {
  // Before Qt starts any thread: the namespace is per thread until then.
  const bool delayLine = !qEnvironmentVariableIsSet("ORVEX_BENCH_LOOPBACK_ONLY") && setUpDelayLine();
  QCoreApplication app(argc, argv);
  std::atomic<bool> stop{false};
  if (delayLine) {
    std::thread reader(readTun, &stop);
    const int probes = argc > 1 ? QByteArray(argv[1]).toInt() : 20;
    std::printf("latency accuracy through a TUN delay line in a private namespace, %d probes per delay (ms)\n", probes);
    std::printf("  %6s %12s %12s %12s %10s %8s\n", "delay", "raw connect", "client", "error", "allowed", "within");
    for (const int delay : {20, 80, 200}) {
      const QByteArray address = QByteArrayLiteral("127.99.0.") + QByteArray::number(delay);
      QList<double> raw, measured;
      for (int i = 0; i < probes; ++i) {
        raw.append(rawConnectTo(address.constData(), 443));
        const auto probe =
            test::runTask(measureTcpConnect(QString::fromLatin1(address), 443, std::chrono::milliseconds(1500)));
        if (probe) measured.append(*probe);
      }
      const double client = percentile(measured, 0.5);
      const double error = client - delay;
      const double allowed = 1.0 + 0.02 * delay;
      std::printf("  %6d %12.3f %12.3f %+12.3f %10.2f %8s\n", delay, percentile(raw, 0.5), client, error, allowed,
                  std::abs(error) <= allowed ? "yes" : "no");
    }
    const int rc = runDeadPass(QStringLiteral("127.99.0.254"), 443);
    stop = true;
    reader.join();
    return rc;
  }
  std::printf("(no delay line here; loopback-only figures)\n");
  const int probes = argc > 1 ? QByteArray(argv[1]).toInt() : 200;

  QTcpServer server;
  server.listen(QHostAddress::LocalHost);
  QObject::connect(&server, &QTcpServer::newConnection, &server, [&server] {
    while (QTcpSocket* socket = server.nextPendingConnection()) socket->deleteLater();
  });
  QList<double> truth, measured, error;
  for (int i = 0; i < probes; ++i) {
    const double trueMs = rawConnectMs(server.serverPort());
    const auto probe = test::runTask(
        measureTcpConnect(QStringLiteral("127.0.0.1"), server.serverPort(), std::chrono::milliseconds(1500)));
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

  test::SilentLoopbackPort silent;
  return runDeadPass(QStringLiteral("127.0.0.1"), silent.port());
}

// Six groups whose endpoints never answer, measured four at a time.
int runDeadPass(const QString& host, int port) {
  test::FakeVpnApi api;
  nlohmann::ordered_json outbounds = nlohmann::ordered_json::array();
  QStringList tags;
  for (int i = 1; i <= 6; ++i) {
    const std::string tag = "group-" + std::to_string(i);
    tags.append(QString::fromStdString(tag));
    outbounds.push_back({{"type", "vless"}, {"tag", tag}, {"server", host.toStdString()}, {"server_port", port}});
  }
  api.config = {{"outbounds", outbounds}};
  test::FakeVpnEngine engine;
  test::TestSettings settings;
  VpnService service(api, *settings.settings, engine);
  test::runTask(service.prefetchServers());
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

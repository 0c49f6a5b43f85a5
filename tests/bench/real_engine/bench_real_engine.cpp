// The client's engine against real sing-box, in the real-engine test's namespaces (veth links, no
// delay). Prints figures; root only; not part of the test run.
//
//   bench_real_engine [version] [rounds] [megabytes]     (defaults: 1.13.2 5 200)
//
// 1. Toggle to connected through the client (configuration fetch from an in-process backend,
//    cleanup, version probe, written file, sing-box up) against a bare `sing-box run` of the very
//    file the client wrote, to its start line. Medians of `rounds`.
// 2. An HTTP download of `megabytes` through the tunnel with the client's written configuration,
//    against the same sing-box with a minimal hand-written one (TUN inbound, one shadowsocks
//    outbound), best of three each.
// 3. The minimal configuration's download with stack gvisor, system and mixed.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>
#include <algorithm>
#include <cstdio>

#include "support/real_network_linux.h"
#include "support/vpn_test_support.h"
#include "vpn/engine/vpn_engine_linux.h"
#include "vpn/vpn_service.h"

using namespace orvex;
using namespace orvex::test::real_net;
using nlohmann::ordered_json;

namespace {

constexpr quint16 kBulkPort = 8080;

// The bodies of the downloads, served from a thread of their own in the internet's namespace, so
// that the figures are the tunnel's and not the main thread's event loop.
class BulkServer : public QThread {
 public:
  explicit BulkServer(QString ns) : _ns(std::move(ns)) {}
  bool ready() const { return _ready.loadAcquire() == 1; }

 protected:
  void run() override {
    const int fd = ::open(qPrintable(QStringLiteral("/run/netns/") + _ns), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::setns(fd, CLONE_NEWNET) != 0) return;
    ::close(fd);
    QTcpServer server;
    if (!server.listen(QHostAddress(kWebAddress), kBulkPort)) return;
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&server] {
      while (QTcpSocket* peer = server.nextPendingConnection()) {
        QObject::connect(peer, &QTcpSocket::disconnected, peer, &QObject::deleteLater);
        auto request = std::make_shared<QByteArray>();
        auto left = std::make_shared<qint64>(-1);
        static const QByteArray chunk(1024 * 1024, 'x');
        auto pump = [peer, left] {
          while (*left > 0 && peer->bytesToWrite() < 4 * chunk.size()) {
            const qint64 n = std::min<qint64>(*left, chunk.size());
            peer->write(chunk.constData(), n);
            *left -= n;
          }
          if (*left == 0 && peer->bytesToWrite() == 0) peer->disconnectFromHost();
        };
        QObject::connect(peer, &QTcpSocket::bytesWritten, peer, pump);
        QObject::connect(peer, &QTcpSocket::readyRead, peer, [peer, request, left, pump] {
          *request += peer->readAll();
          if (*left >= 0 || !request->contains("\r\n\r\n")) return;
          *left = request->split(' ').value(1).mid(7).toLongLong();
          peer->write("HTTP/1.0 200 OK\r\nContent-Length: " + QByteArray::number(*left) + "\r\n\r\n");
          pump();
        });
      }
    });
    _ready.storeRelease(1);
    exec();
  }

 private:
  QString _ns;
  QAtomicInt _ready;
};

double median(QList<double> values) {
  std::sort(values.begin(), values.end());
  return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

// sing-box run of `config`, from this thread's namespace, up to its start line: milliseconds, or
// -1. The process is left running in `process`.
double startBare(QProcess& process, const QString& singBox, const QString& config) {
  process.setProcessChannelMode(QProcess::MergedChannels);
  QByteArray output;
  QElapsedTimer clock;
  clock.start();
  process.start(singBox, {"run", "-c", config, "--disable-color"});
  // Woken by the output itself: a polling wait would add its period to the figure.
  bool started = false;
  while (process.waitForReadyRead(15000)) {
    output += process.readAll();
    if ((started = output.contains("sing-box started"))) break;
  }
  const double elapsed = double(clock.nsecsElapsed()) / 1e6;
  if (!started || !output.contains("sing-box started")) {
    std::fprintf(stderr, "bare sing-box did not start: %s\n", output.constData());
    return -1;
  }
  return elapsed;
}

void stopBare(QProcess& process) {
  process.terminate();
  if (!process.waitForFinished(10000)) {
    process.kill();
    process.waitForFinished(2000);
  }
}

// MB/s of a GET of `megabytes` from the internet's web server, or -1.
double download(int megabytes) {
  const qint64 bytes = qint64(megabytes) * 1000 * 1000;
  QProcess process;
  const QString line = QStringLiteral(
                           "exec 3<>/dev/tcp/%1/%2 && printf 'GET /bytes/%3 HTTP/1.0\\r\\n\\r\\n' >&3 && "
                           "cat <&3 | wc -c")
                           .arg(kWebAddress)
                           .arg(kBulkPort)
                           .arg(bytes);
  QElapsedTimer clock;
  clock.start();
  process.start(QStringLiteral("timeout"), {"300", "/bin/bash", "-c", line});
  if (!QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 310000)) return -1;
  const double seconds = double(clock.nsecsElapsed()) / 1e9;
  const qint64 received = process.readAllStandardOutput().trimmed().toLongLong();
  if (received < bytes) {
    std::fprintf(stderr, "download got %lld of %lld bytes\n", static_cast<long long>(received),
                 static_cast<long long>(bytes));
    return -1;
  }
  return double(bytes) / 1e6 / seconds;
}

double bestDownload(int megabytes) {
  double best = -1;
  for (int i = 0; i < 3; ++i) best = std::max(best, download(megabytes));
  return best;
}

QString minimalConfig(const QString& folder, const QString& stack) {
  const QString text = QStringLiteral(R"({"log":{"level":"info"},
    "inbounds":[{"type":"tun","tag":"tun-in","interface_name":"orvex-tun","address":["172.19.0.1/30"],"mtu":1420,
                 "auto_route":true,"strict_route":true,"stack":"%1"}],
    "outbounds":[{"type":"shadowsocks","tag":"proxy","server":"%2","server_port":%3,"method":"%4","password":"%5"}],
    "route":{"final":"proxy","auto_detect_interface":true}})")
                           .arg(stack, kProxyAddress)
                           .arg(kProxyPort)
                           .arg(kMethod, kPassword);
  const QString path = QDir(folder).filePath(QStringLiteral("minimal-%1.json").arg(stack));
  QFile file(path);
  if (file.open(QIODevice::WriteOnly)) file.write(text.toUtf8());
  return path;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  const QString version = args.value(1, QStringLiteral("1.13.2"));
  const int rounds = std::max(1, args.value(2, QStringLiteral("5")).toInt());
  const int megabytes = std::max(1, args.value(3, QStringLiteral("200")).toInt());
  const test::RealSingBox found = test::realSingBox(version);
  if (!found.missing.isEmpty() || ::geteuid() != 0) {
    std::fprintf(stderr, "bench_real_engine: %s\n",
                 qPrintable(found.missing.isEmpty() ? QStringLiteral("needs root") : found.missing));
    return 1;
  }
  test::RealNetwork net(test::RealNetwork::Options{0, false});
  QString error;
  if (!net.build(&error) || !net.startProxy(found.path, &error)) {
    std::fprintf(stderr, "bench_real_engine: %s\n", qPrintable(error));
    return 1;
  }
  BulkServer bulk(net.internetNamespace());
  bulk.start();
  if (!QTest::qWaitFor([&] { return bulk.ready(); }, 5000)) {
    std::fprintf(stderr, "bench_real_engine: the download server did not listen\n");
    return 1;
  }
  QTemporaryDir root;
  const QString appDir = root.filePath(QStringLiteral("app"));
  QDir().mkpath(appDir);
  QFile::link(found.path, QDir(appDir).filePath(QStringLiteral("sing-box")));
  LinuxSingBoxOptions options;
  options.applicationDirectory = appDir;
  options.searchPath = false;
  options.stateDirectory = root.filePath(QStringLiteral("state"));
  VpnEngineLinux engine(options, std::make_shared<ProcessCommandRunner>());
  test::RealBackendApi api;
  test::TestSettings settings;
  VpnService service(api, *settings.settings, engine);
  std::printf("sing-box %s, %d rounds, %d MB downloads\n", qPrintable(version), rounds, megabytes);

  // 1. Connect.
  QList<double> client, bare;
  const QString written = root.filePath(QStringLiteral("client-written.json"));
  for (int i = 0; i < rounds; ++i) {
    QElapsedTimer clock;
    clock.start();
    test::runTask(service.connect());
    const double elapsed = double(clock.nsecsElapsed()) / 1e6;
    if (service.status().state != VpnConnectionState::connected) {
      std::fprintf(stderr, "the client did not connect: %s\n", qPrintable(service.lastError().value_or(QString())));
      return 1;
    }
    client.append(elapsed);
    QFile::remove(written);
    QFile::copy(engine.configPath(), written);
    test::runTask(service.disconnect());
    QProcess process;
    const double started = startBare(process, found.path, written);
    stopBare(process);
    if (started < 0) return 1;
    bare.append(started);
  }
  const double clientMs = median(client), bareMs = median(bare);
  std::printf("connect: client %.1f ms, bare sing-box run %.1f ms (medians), ratio %.2f (goal <= 1.2)\n", clientMs,
              bareMs, clientMs / bareMs);

  // 2. Download with the client's file and with the minimal one.
  test::runTask(service.connect());
  const double throughClient = bestDownload(megabytes);
  test::runTask(service.disconnect());
  double minimalGvisor = -1;
  for (const QString& stack : {QStringLiteral("gvisor"), QStringLiteral("system"), QStringLiteral("mixed")}) {
    QProcess process;
    if (startBare(process, found.path, minimalConfig(root.path(), stack)) < 0) return 1;
    const double rate = bestDownload(megabytes);
    stopBare(process);
    if (stack == QStringLiteral("gvisor")) minimalGvisor = rate;
    std::printf("download, minimal configuration, stack %s: %.1f MB/s\n", qPrintable(stack), rate);
  }
  std::printf("download: client's configuration %.1f MB/s, minimal (gvisor) %.1f MB/s, ratio %.2f (goal >= 0.9)\n",
              throughClient, minimalGvisor, throughClient / minimalGvisor);
  const double direct = bestDownload(megabytes);
  std::printf("download without the tunnel (forwarded by the proxy's namespace): %.1f MB/s\n", direct);
  bulk.quit();
  bulk.wait();
  return 0;
}

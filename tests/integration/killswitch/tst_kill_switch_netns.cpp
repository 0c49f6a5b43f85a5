// The kill switch against the real firewall, inside network namespaces of the test's own: the
// client's, and one holding the far end of a veth pair that stands for the internet. The host's
// own network is never touched: the test leaves it before creating anything.
#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "support/vpn_test_support.h"
#include "vpn/killswitch/kill_switch.h"
#include "vpn/killswitch/kill_switch_nft_linux.h"
#include "vpn/vpn_service.h"

using namespace orvex;

namespace {

const QString kClientAddress = QStringLiteral("10.251.0.1");
// "The internet": a host beyond the client's link.
const QString kInternetAddress = QStringLiteral("10.251.0.2");
// The backend's API host, on the same far side.
const QString kApiAddress = QStringLiteral("10.251.0.3");

int run(const QString& program, const QStringList& arguments, QByteArray* output = nullptr) {
  QProcess process;
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(program, arguments);
  if (!process.waitForFinished(15000)) {
    process.kill();
    process.waitForFinished(2000);
    return -1;
  }
  if (output) *output = process.readAll();
  return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

bool ip(const QStringList& arguments) {
  return run(QStringLiteral("ip"), arguments) == 0;
}

bool tablePresent() {
  return run(NftKillSwitchBackend::findNft(), {"list", "table", "inet", "orvex_killswitch"}) == 0;
}

// A TCP connect from the client's namespace, bounded: a blocked one is refused at once, a lost
// one would wait out the limit.
bool reachable(const QString& address, quint16 port) {
  QTcpSocket socket;
  socket.connectToHost(address, port);
  const bool connected = socket.waitForConnected(3000);
  socket.abort();
  return connected;
}

}  // namespace

class TestKillSwitchNetns : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase();
  void cleanupTestCase();
  void cleanup();
  void dropKeepsTrafficBlockedUntilTheUsersDisconnect();
  void optionOffLeavesTrafficAlone();
  void leftoverOfACrashIsRemovedByTheFlag();
  void leftoverIsRemovedAtStartWithoutAutoConnect();

 private:
  struct Session {
    explicit Session(bool option, QTemporaryDir& root) {
      test::runTask(settings.settings->setKillSwitch(option));
      engine = std::make_unique<VpnEngineLinux>(test::standInEngineOptions(root, QStringLiteral(ORVEX_SINGBOX_STANDIN),
                                                                           QStringLiteral("run-%1").arg(++counter)),
                                                std::make_shared<test::RecordingCommandRunner>());
      service = std::make_unique<VpnService>(api, *settings.settings, *engine);
      killSwitch = std::make_unique<KillSwitch>(
          *settings.settings, *service,
          std::make_unique<NftKillSwitchBackend>(NftKillSwitchBackend::Options{{}, std::nullopt, {}}), kApiAddress);
    }
    void settle() { test::runTask(killSwitch->settle()); }
    static inline int counter = 0;
    test::FakeVpnApi api;
    test::TestSettings settings;
    std::unique_ptr<VpnEngineLinux> engine;
    std::unique_ptr<VpnService> service;
    std::unique_ptr<KillSwitch> killSwitch;
  };

  QTemporaryDir _root;
  QTcpServer _internet;
  int _clientNs = -1;
};

void TestKillSwitchNetns::initTestCase() {
  if (::geteuid() != 0) QSKIP("needs root: the test creates network namespaces and installs nftables rules in them");
  if (NftKillSwitchBackend::findNft().isEmpty()) QSKIP("nft is not installed (scripts/install-deps installs nftables)");
  // From here on every socket and every child process lives in the test's own namespaces.
  if (::unshare(CLONE_NEWNET) != 0)
    QSKIP(qPrintable(
        QStringLiteral("cannot create a network namespace: %1").arg(QString::fromLocal8Bit(std::strerror(errno)))));
  const int internetNs = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
  QVERIFY(internetNs >= 0);
  QVERIFY(ip({"link", "set", "lo", "up"}));
  QVERIFY(::unshare(CLONE_NEWNET) == 0);
  _clientNs = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
  QVERIFY(_clientNs >= 0);
  QVERIFY(ip({"link", "set", "lo", "up"}));
  QVERIFY(ip({"link", "add", "ks-client", "type", "veth", "peer", "name", "ks-internet"}));
  QVERIFY(
      ip({"link", "set", "ks-internet", "netns", QStringLiteral("/proc/%1/fd/%2").arg(::getpid()).arg(internetNs)}));
  QVERIFY(ip({"addr", "add", kClientAddress + "/24", "dev", "ks-client"}));
  QVERIFY(ip({"link", "set", "ks-client", "up"}));

  // The far side: addresses, and a listener on all of them, created while in its namespace.
  QVERIFY(::setns(internetNs, CLONE_NEWNET) == 0);
  QVERIFY(ip({"addr", "add", kInternetAddress + "/24", "dev", "ks-internet"}));
  QVERIFY(ip({"addr", "add", kApiAddress + "/24", "dev", "ks-internet"}));
  QVERIFY(ip({"link", "set", "ks-internet", "up"}));
  const bool listening = _internet.listen(QHostAddress::AnyIPv4);
  QVERIFY(::setns(_clientNs, CLONE_NEWNET) == 0);
  ::close(internetNs);
  QVERIFY(listening);
  connect(&_internet, &QTcpServer::newConnection, this, [this] {
    while (QTcpSocket* peer = _internet.nextPendingConnection()) peer->deleteLater();
  });
  QTRY_VERIFY_WITH_TIMEOUT(reachable(kInternetAddress, _internet.serverPort()), 10000);
  QVERIFY(!tablePresent());
}

void TestKillSwitchNetns::cleanup() {
  // Whatever a failed test left, the next one starts open.
  if (_clientNs >= 0)
    run(NftKillSwitchBackend::findNft(), {"add table inet orvex_killswitch\ndelete table inet orvex_killswitch"});
}

void TestKillSwitchNetns::cleanupTestCase() {
  if (_clientNs < 0) return;
  _internet.close();
  ip({"link", "delete", "ks-client"});
  ::close(_clientNs);
}

void TestKillSwitchNetns::dropKeepsTrafficBlockedUntilTheUsersDisconnect() {
  Session s(true, _root);
  const quint16 port = _internet.serverPort();
  QVERIFY(reachable(kInternetAddress, port));
  QSignalSpy blockedAfterDrop(s.killSwitch.get(), &KillSwitch::blockedAfterDrop);

  test::runTask(s.service->connect());
  s.settle();
  QCOMPARE(s.service->status().state, VpnConnectionState::connected);
  QVERIFY(s.killSwitch->engaged());
  QVERIFY(tablePresent());
  // The stand-in makes no tunnel, so nothing but the exceptions passes even now.
  QVERIFY(!reachable(kInternetAddress, port));
  QVERIFY(reachable(kApiAddress, port));

  const qint64 pid = s.engine->processId();
  QVERIFY(pid > 0);
  QVERIFY(::kill(pid_t(pid), SIGKILL) == 0);
  QTRY_COMPARE_WITH_TIMEOUT(s.service->status().state, VpnConnectionState::disconnected, 5000);
  s.settle();
  QCOMPARE(blockedAfterDrop.count(), 1);
  QVERIFY(s.killSwitch->blocking());
  QVERIFY(!reachable(kInternetAddress, port));
  QVERIFY(reachable(kApiAddress, port));

  // A reconnect and a restart within the session keep it; the user's disconnect lifts it.
  test::runTask(s.service->connect());
  test::runTask(s.service->restart());
  s.settle();
  QVERIFY(!reachable(kInternetAddress, port));
  test::runTask(s.service->disconnect());
  s.settle();
  QVERIFY(!tablePresent());
  QVERIFY(reachable(kInternetAddress, port));
}

void TestKillSwitchNetns::optionOffLeavesTrafficAlone() {
  Session s(false, _root);
  const quint16 port = _internet.serverPort();
  test::runTask(s.service->connect());
  s.settle();
  QCOMPARE(s.service->status().state, VpnConnectionState::connected);
  QVERIFY(reachable(kInternetAddress, port));
  QVERIFY(::kill(pid_t(s.engine->processId()), SIGKILL) == 0);
  QTRY_COMPARE_WITH_TIMEOUT(s.service->status().state, VpnConnectionState::disconnected, 5000);
  s.settle();
  QVERIFY(reachable(kInternetAddress, port));
  test::runTask(s.service->connect());
  test::runTask(s.service->disconnect());
  s.settle();
  QVERIFY(reachable(kInternetAddress, port));
  QVERIFY(!tablePresent());
}

void TestKillSwitchNetns::leftoverOfACrashIsRemovedByTheFlag() {
  const quint16 port = _internet.serverPort();
  {
    Session s(true, _root);
    test::runTask(s.service->connect());
    s.settle();
    QVERIFY(tablePresent());
    // The client goes away without lifting anything, as a crash would.
    s.killSwitch.reset();
  }
  QVERIFY(tablePresent());
  QVERIFY(!reachable(kInternetAddress, port));

  for (int pass = 0; pass < 2; ++pass) {
    QByteArray output;
    QCOMPARE(run(QStringLiteral(ORVEX_CLIENT_EXE), {"--disable-kill-switch"}, &output), 0);
    QVERIFY2(output.contains(pass == 0 ? "was removed" : "no kill switch block is in place"), output.constData());
  }
  QVERIFY(!tablePresent());
  QVERIFY(reachable(kInternetAddress, port));
}

void TestKillSwitchNetns::leftoverIsRemovedAtStartWithoutAutoConnect() {
  const quint16 port = _internet.serverPort();
  {
    Session s(true, _root);
    test::runTask(s.service->connect());
    s.settle();
    s.killSwitch.reset();
  }
  QVERIFY(!reachable(kInternetAddress, port));
  Session next(true, _root);
  test::runTask(next.settings.settings->setAutoConnect(false));
  test::runTask(next.killSwitch->adoptLeftover());
  QVERIFY(!tablePresent());
  QVERIFY(reachable(kInternetAddress, port));
}

QTEST_GUILESS_MAIN(TestKillSwitchNetns)
#include "tst_kill_switch_netns.moc"

// The kill switch against the real firewall, inside network namespaces of the test's own: the
// client's; one holding the far end of a veth pair that stands for the internet, with the API host
// and a name server on it; and one standing for a container routed through the client's
// namespace, which forwards for it. The host's own network is never touched: the test leaves it
// before creating anything.
#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QNetworkDatagram>
#include <QStandardPaths>
#include <QUdpSocket>
#include <QtTest>

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "platform/process_identity.h"
#include "support/run_command.h"
#include "support/vpn_test_support.h"
#include "vpn/killswitch/kill_switch.h"
#include "vpn/killswitch/kill_switch_nft_linux.h"
#include "vpn/vpn_service.h"

using namespace orvex;

namespace {

// Addresses outside the private ranges, which the block lets through as the local network.
const QString kClientAddress = QStringLiteral("203.0.113.1");
// "The internet": a host beyond the client's link.
const QString kInternetAddress = QStringLiteral("203.0.113.2");
// The backend's API host, on the same far side.
const QString kApiAddress = QStringLiteral("203.0.113.3");
// The system's name server, there too.
const QString kResolverAddress = QStringLiteral("203.0.113.53");
// The container's link to the client's namespace: a local network of the client's.
const QString kGatewayAddress = QStringLiteral("10.252.0.1");
const QString kContainerAddress = QStringLiteral("10.252.0.2");
// Who the exceptions must not serve: another user of the client's machine.
const QString kOtherUid = QStringLiteral("65534");

using test::runCommand;

bool ip(const QStringList& arguments) {
  return runCommand(QStringLiteral("ip"), arguments) == 0;
}

bool tablePresent() {
  return runCommand(NftKillSwitchBackend::findNft(), {"list", "table", "inet", "orvex_killswitch"}) == 0;
}

// The owner record the table in place carries.
QString tableRecord() {
  QByteArray listing;
  if (runCommand(NftKillSwitchBackend::findNft(), {"list", "table", "inet", "orvex_killswitch"}, &listing) != 0) return {};
  return killswitch::nftTableComment(listing);
}

// A record of a client that engaged and is gone: a process that ran and ended.
QString recordOfAnEndedProcess() {
  QProcess gone;
  gone.start(QStringLiteral("sleep"), {QStringLiteral("30")});
  if (!gone.waitForStarted(5000)) return {};
  const qint64 pid = gone.processId();
  const quint64 started = processStartTime(pid).value_or(0);
  gone.kill();
  gone.waitForFinished(5000);
  return killswitch::ownerRecord(killswitch::newBlockOwner(pid, started, 0u));
}

// Runs a shell line as root or, through setpriv, as another user, while the event loop serves
// the test's own servers; true when it exits 0.
bool probe(const QString& line, const QString& uid = {}) {
  QProcess process;
  process.setProcessChannelMode(QProcess::MergedChannels);
  QStringList arguments{"-c", line};
  QString program = QStringLiteral("/bin/bash");
  if (!uid.isEmpty()) {
    arguments = QStringList{"--reuid=" + uid, "--regid=" + uid, "--clear-groups", "--", program} + arguments;
    program = QStringLiteral("setpriv");
  }
  process.start(program, arguments);
  if (!QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 15000)) {
    process.kill();
    process.waitForFinished(2000);
    return false;
  }
  const bool passed = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
  if (!passed) qDebug().noquote() << "probe" << (uid.isEmpty() ? QStringLiteral("root") : uid) << line << "->"
                                  << process.exitCode() << process.readAll().trimmed();
  return passed;
}

// A name server's answer over UDP, within a bound.
bool dnsAnswers(const QString& uid = {}) {
  return probe(QStringLiteral("exec 3<>/dev/udp/%1/53 && printf 'q' >&3 && timeout 3 head -c 1 <&3 | grep -q q")
                   .arg(kResolverAddress),
               uid);
}

bool connects(const QString& address, quint16 port, const QString& uid = {}) {
  return probe(QStringLiteral("timeout 5 bash -c 'exec 3<>/dev/tcp/%1/%2'").arg(address).arg(port), uid);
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
  void routedContainerIsBlockedToo();
  void exceptionsServeOnlyTheClient();
  void flushedBlockComesBack();
  void replacedBlockIsPutBack_data();
  void replacedBlockIsPutBack();

 private:
  struct Session {
    Session(bool option, QTemporaryDir& root, quint16 apiPort) {
      test::runTask(settings.settings->setKillSwitch(option));
      engine = std::make_unique<VpnEngineLinux>(test::standInEngineOptions(root, QStringLiteral(ORVEX_SINGBOX_STANDIN),
                                                                           QStringLiteral("run-%1").arg(++counter)),
                                                std::make_shared<test::RecordingCommandRunner>());
      service = std::make_unique<VpnService>(api, *settings.settings, *engine);
      resolvConf = root.filePath(QStringLiteral("resolv-%1.conf").arg(counter));
      QFile conf(resolvConf);
      if (conf.open(QIODevice::WriteOnly)) conf.write("nameserver " + kResolverAddress.toLatin1() + '\n');
      killSwitch = std::make_unique<KillSwitch>(
          *settings.settings, *service,
          std::make_unique<NftKillSwitchBackend>(NftKillSwitchBackend::Options{{}, std::nullopt, {resolvConf}}),
          kApiAddress);
      killSwitch->setWatchPeriod(std::chrono::milliseconds(200));
      killSwitch->setApiPort(apiPort);
    }
    void settle() { test::runTask(killSwitch->settle()); }
    // sing-box dies under the client, as a crash would end it.
    bool killEngine() {
      return ::kill(pid_t(engine->processId()), SIGKILL) == 0 &&
             QTest::qWaitFor([&] { return service->status().state == VpnConnectionState::disconnected; }, 5000);
    }
    static inline int counter = 0;
    QString resolvConf;
    test::FakeVpnApi api;
    test::TestSettings settings;
    std::unique_ptr<VpnEngineLinux> engine;
    std::unique_ptr<VpnService> service;
    std::unique_ptr<KillSwitch> killSwitch;
  };

  // Inside the container's namespace: does a connect to the internet get through the client's?
  bool containerReaches(const QString& address, quint16 port);

  QTemporaryDir _root;
  QTcpServer _internet;
  // The same hosts on a port the API exception does not name.
  QTcpServer _otherPort;
  QUdpSocket _dnsUdp;
  QTcpServer _dnsTcp;
  // A service on the client's local network (the container's side of its link).
  QTcpServer _lan;
  int _clientNs = -1;
  int _containerNs = -1;
};

bool TestKillSwitchNetns::containerReaches(const QString& address, quint16 port) {
  if (::setns(_containerNs, CLONE_NEWNET) != 0) return false;
  const bool reached = reachable(address, port);
  ::setns(_clientNs, CLONE_NEWNET);
  return reached;
}

void TestKillSwitchNetns::initTestCase() {
  if (::geteuid() != 0) QSKIP("needs root: the test creates network namespaces and installs nftables rules in them");
  if (NftKillSwitchBackend::findNft().isEmpty()) QSKIP("nft is not installed (scripts/install-deps installs nftables)");
  if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
    QSKIP("setpriv is not installed (util-linux): the exceptions are probed as another user");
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

  // The container: its own namespace, whose default route is the client's namespace.
  QVERIFY(::unshare(CLONE_NEWNET) == 0);
  _containerNs = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
  QVERIFY(_containerNs >= 0);
  QVERIFY(ip({"link", "set", "lo", "up"}));
  QVERIFY(ip({"link", "add", "ks-container", "type", "veth", "peer", "name", "ks-gateway"}));
  QVERIFY(ip({"link", "set", "ks-gateway", "netns", QStringLiteral("/proc/%1/fd/%2").arg(::getpid()).arg(_clientNs)}));
  QVERIFY(ip({"addr", "add", kContainerAddress + "/24", "dev", "ks-container"}));
  QVERIFY(ip({"link", "set", "ks-container", "up"}));
  QVERIFY(ip({"route", "add", "default", "via", kGatewayAddress}));
  const bool lanListening = _lan.listen(QHostAddress::AnyIPv4);

  // The far side: addresses, a route back to the container, and the servers, created while in
  // its namespace.
  QVERIFY(::setns(internetNs, CLONE_NEWNET) == 0);
  QVERIFY(ip({"addr", "add", kInternetAddress + "/24", "dev", "ks-internet"}));
  QVERIFY(ip({"addr", "add", kApiAddress + "/24", "dev", "ks-internet"}));
  QVERIFY(ip({"addr", "add", kResolverAddress + "/24", "dev", "ks-internet"}));
  QVERIFY(ip({"link", "set", "ks-internet", "up"}));
  QVERIFY(ip({"route", "add", "10.252.0.0/24", "via", kClientAddress}));
  const bool listening = _internet.listen(QHostAddress::AnyIPv4) && _otherPort.listen(QHostAddress::AnyIPv4) &&
                         _dnsUdp.bind(QHostAddress(kResolverAddress), 53) &&
                         _dnsTcp.listen(QHostAddress(kResolverAddress), 53);
  QVERIFY(::setns(_clientNs, CLONE_NEWNET) == 0);
  ::close(internetNs);
  QVERIFY(listening);
  QVERIFY(lanListening);
  QVERIFY(ip({"addr", "add", kGatewayAddress + "/24", "dev", "ks-gateway"}));
  QVERIFY(ip({"link", "set", "ks-gateway", "up"}));
  // Forwarding on in the client's namespace only, as a host with containers has it.
  QFile forwarding(QStringLiteral("/proc/sys/net/ipv4/ip_forward"));
  QVERIFY(forwarding.open(QIODevice::WriteOnly) && forwarding.write("1\n") == 2);
  forwarding.close();

  for (QTcpServer* server : {&_internet, &_otherPort, &_dnsTcp, &_lan})
    connect(server, &QTcpServer::newConnection, this, [server] {
      while (QTcpSocket* peer = server->nextPendingConnection()) peer->deleteLater();
    });
  // The name server answers whatever it is asked with the same bytes.
  connect(&_dnsUdp, &QUdpSocket::readyRead, this, [this] {
    while (_dnsUdp.hasPendingDatagrams()) {
      const QNetworkDatagram query = _dnsUdp.receiveDatagram(512);
      _dnsUdp.writeDatagram(query.data(), query.senderAddress(), quint16(query.senderPort()));
    }
  });
  QTRY_VERIFY_WITH_TIMEOUT(reachable(kInternetAddress, _internet.serverPort()), 10000);
  QTRY_VERIFY_WITH_TIMEOUT(containerReaches(kInternetAddress, _internet.serverPort()), 10000);
  QVERIFY(!tablePresent());
}

void TestKillSwitchNetns::cleanup() {
  // Whatever a failed test left, the next one starts open.
  if (_clientNs >= 0)
    runCommand(NftKillSwitchBackend::findNft(), {"add table inet orvex_killswitch\ndelete table inet orvex_killswitch"});
}

void TestKillSwitchNetns::cleanupTestCase() {
  if (_clientNs < 0) return;
  for (QTcpServer* server : {&_internet, &_otherPort, &_dnsTcp, &_lan}) server->close();
  _dnsUdp.close();
  ip({"link", "delete", "ks-client"});
  ip({"link", "delete", "ks-gateway"});
  ::close(_clientNs);
  if (_containerNs >= 0) ::close(_containerNs);
}

void TestKillSwitchNetns::dropKeepsTrafficBlockedUntilTheUsersDisconnect() {
  Session s(true, _root, _internet.serverPort());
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
  // The local network is not the internet: it stays reachable.
  QVERIFY(reachable(kContainerAddress, _lan.serverPort()));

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
  Session s(false, _root, _internet.serverPort());
  const quint16 port = _internet.serverPort();
  test::runTask(s.service->connect());
  s.settle();
  QCOMPARE(s.service->status().state, VpnConnectionState::connected);
  QVERIFY(reachable(kInternetAddress, port));
  QVERIFY(s.killEngine());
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
    Session s(true, _root, _internet.serverPort());
    test::runTask(s.service->connect());
    s.settle();
    QVERIFY(tablePresent());
    // The client goes away without lifting anything, as a crash would.
    s.killSwitch.reset();
  }
  QVERIFY(tablePresent());
  QVERIFY(!reachable(kInternetAddress, port));

  // Its record names this process, which still runs: the flag leaves it alone and says why;
  // --force, from root, removes it anyway.
  QByteArray output;
  QCOMPARE(runCommand(QStringLiteral(ORVEX_CLIENT_EXE), {"--disable-kill-switch"}, &output), 1);
  QVERIFY2(output.contains("belongs to a client that still runs (pid " + QByteArray::number(::getpid()) + ")"),
           output.constData());
  QVERIFY(tablePresent());
  QVERIFY(!reachable(kInternetAddress, port));
  QCOMPARE(runCommand(QStringLiteral(ORVEX_CLIENT_EXE), {"--disable-kill-switch", "--force"}, &output), 0);
  QVERIFY2(output.contains("as --force asks") && output.contains("was removed"), output.constData());
  QVERIFY(!tablePresent());

  // A block whose client ended is a leftover: the flag alone removes it.
  NftKillSwitchBackend backend(NftKillSwitchBackend::Options{});
  QVERIFY(test::runTask(backend.engage({}, recordOfAnEndedProcess())));
  QVERIFY(tablePresent());
  for (int pass = 0; pass < 2; ++pass) {
    QCOMPARE(runCommand(QStringLiteral(ORVEX_CLIENT_EXE), {"--disable-kill-switch"}, &output), 0);
    QVERIFY2(output.contains(pass == 0 ? "was removed" : "no kill switch block is in place"), output.constData());
  }
  QVERIFY(!tablePresent());
  QVERIFY(reachable(kInternetAddress, port));
}

void TestKillSwitchNetns::leftoverIsRemovedAtStartWithoutAutoConnect() {
  const quint16 port = _internet.serverPort();
  {
    Session s(true, _root, _internet.serverPort());
    test::runTask(s.service->connect());
    s.settle();
    s.killSwitch.reset();
  }
  QVERIFY(!reachable(kInternetAddress, port));
  Session next(true, _root, _internet.serverPort());
  test::runTask(next.settings.settings->setAutoConnect(false));
  test::runTask(next.killSwitch->adoptLeftover());
  QVERIFY(!tablePresent());
  QVERIFY(reachable(kInternetAddress, port));
}

// A container (Docker, Podman, a virtual machine, a hotspot client) routed through the machine
// goes through the forward path: once sing-box dies its traffic must not leave in the clear.
void TestKillSwitchNetns::routedContainerIsBlockedToo() {
  Session s(true, _root, _internet.serverPort());
  const quint16 port = _internet.serverPort();
  QVERIFY(containerReaches(kInternetAddress, port));
  test::runTask(s.service->connect());
  s.settle();
  QVERIFY(tablePresent());
  QVERIFY(s.killEngine());
  s.settle();
  QVERIFY(s.killSwitch->blocking());
  QVERIFY(!containerReaches(kInternetAddress, port));
  // Nor through the client's own exceptions.
  QVERIFY(!containerReaches(kApiAddress, port));
  // Between the client and its container (a local network) traffic still flows.
  QVERIFY(reachable(kContainerAddress, _lan.serverPort()));
  s.killSwitch->release();
  s.settle();
  QVERIFY(containerReaches(kInternetAddress, port));
}

// The API host and the name server are open to the client's own traffic only: another user gets
// no answer from the name server and cannot reach the API host, and nobody reaches the API host
// on a port other than the API's.
void TestKillSwitchNetns::exceptionsServeOnlyTheClient() {
  const quint16 apiPort = _internet.serverPort();
  const quint16 otherPort = _otherPort.serverPort();
  // Without the block every probe gets through: they can see the difference.
  QVERIFY(dnsAnswers(kOtherUid));
  QVERIFY(connects(kResolverAddress, 53, kOtherUid));
  QVERIFY(connects(kApiAddress, apiPort, kOtherUid));
  QVERIFY(connects(kApiAddress, otherPort));

  Session s(true, _root, apiPort);
  test::runTask(s.service->connect());
  s.settle();
  QVERIFY(tablePresent());
  QVERIFY(s.killEngine());
  s.settle();
  QVERIFY(s.killSwitch->blocking());

  // The client (this process's user) still reaches what a reconnect needs.
  QVERIFY(dnsAnswers());
  QVERIFY(connects(kResolverAddress, 53));
  QVERIFY(connects(kApiAddress, apiPort));
  // Another user: no DNS over UDP or TCP, no API host.
  QVERIFY(!dnsAnswers(kOtherUid));
  QVERIFY(!connects(kResolverAddress, 53, kOtherUid));
  QVERIFY(!connects(kApiAddress, apiPort, kOtherUid));
  // The API host's address on another port is the internet behind a CDN, not the API.
  QVERIFY(!connects(kApiAddress, otherPort));
  QVERIFY(!connects(kApiAddress, otherPort, kOtherUid));

  s.killSwitch->release();
  s.settle();
  QVERIFY(dnsAnswers(kOtherUid));
}

// Something outside flushes the firewall (`nft flush ruleset`, a restart of the nftables
// service): the block comes back by itself.
void TestKillSwitchNetns::flushedBlockComesBack() {
  Session s(true, _root, _internet.serverPort());
  const quint16 port = _internet.serverPort();
  test::runTask(s.service->connect());
  s.settle();
  QVERIFY(s.killEngine());
  s.settle();
  QVERIFY(!reachable(kInternetAddress, port));

  QCOMPARE(runCommand(NftKillSwitchBackend::findNft(), {"flush", "ruleset"}), 0);
  QVERIFY(!tablePresent());
  QTRY_VERIFY_WITH_TIMEOUT(tablePresent(), 5000);
  s.settle();
  QVERIFY(s.killSwitch->blocking());
  QCOMPARE(s.killSwitch->noteKey(), QString());
  QVERIFY(!reachable(kInternetAddress, port));
  QVERIFY(!containerReaches(kInternetAddress, port));

  s.killSwitch->release();
  s.settle();
  QVERIFY(!tablePresent());
  QVERIFY(reachable(kInternetAddress, port));
}

// Another table of our name in place of ours (another client's plan, an emptied one, a saved
// ruleset restored): the watch tells it from its own by the record and puts its own back.
void TestKillSwitchNetns::replacedBlockIsPutBack_data() {
  QTest::addColumn<QString>("replacement");
  QTest::newRow("emptied") << "delete table inet orvex_killswitch\nadd table inet orvex_killswitch\n";
  QTest::newRow("an open table with another engage's record")
      << "delete table inet orvex_killswitch\n"
         "table inet orvex_killswitch {\n  comment \"orvexproxy owner=1 pid=1 start=1 id=0123456789abcdef0123456789abcdef\"\n"
         "  chain output { type filter hook output priority filter; policy accept; }\n}\n";
}

void TestKillSwitchNetns::replacedBlockIsPutBack() {
  QFETCH(QString, replacement);
  Session s(true, _root, _internet.serverPort());
  const quint16 port = _internet.serverPort();
  test::runTask(s.service->connect());
  s.settle();
  QVERIFY(s.killEngine());
  s.settle();
  QVERIFY(!reachable(kInternetAddress, port));
  const QString ours = tableRecord();
  QVERIFY(!ours.isEmpty());

  QCOMPARE(runCommand(NftKillSwitchBackend::findNft(), {replacement}), 0);
  QVERIFY(tablePresent());
  QVERIFY(tableRecord() != ours);
  QVERIFY(reachable(kInternetAddress, port));
  // Put back within a few looks (every 200 ms here), under a new record of this client's.
  QTRY_VERIFY_WITH_TIMEOUT(!reachable(kInternetAddress, port), 5000);
  s.settle();
  QVERIFY(!tableRecord().isEmpty());
  QVERIFY(s.killSwitch->blocking());
  QVERIFY(!containerReaches(kInternetAddress, port));

  s.killSwitch->release();
  s.settle();
  QVERIFY(!tablePresent());
  QVERIFY(reachable(kInternetAddress, port));
}

QTEST_GUILESS_MAIN(TestKillSwitchNetns)
#include "tst_kill_switch_netns.moc"

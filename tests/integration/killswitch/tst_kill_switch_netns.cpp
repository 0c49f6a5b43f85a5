// The kill switch against the real firewall, through the real orvexproxy-helper running as root,
// with the window (this test's VPN service and kill switch) as an unprivileged user. Inside
// namespaces of the test's own: a mount namespace (its own /run, /sys and resolv.conf) and network
// namespaces: the client's; one holding the far end of a veth pair that stands for the router and
// the internet beyond it, with the API host and a name server there; and one standing for a
// container routed through the client's namespace, which forwards for it. The host's own network
// is never touched: the test leaves it before creating anything.
#include <QNetworkDatagram>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtTest>

#include <fcntl.h>
#include <netinet/icmp6.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "l10n/app_strings.h"
#include "platform/process_identity.h"
#include "support/run_command.h"
#include "support/vpn_test_support.h"
#include "vpn/engine/vpn_engine_helper_linux.h"
#include "vpn/killswitch/kill_switch.h"
#include "vpn/killswitch/kill_switch_nft_linux.h"
#include "vpn/vpn_service.h"

using namespace orvex;

namespace {

// The client's link: its own address and its router, whose network is the local network.
const QString kClientAddress = QStringLiteral("198.51.100.1");
const QString kRouterAddress = QStringLiteral("198.51.100.254");
// "The internet": a host beyond the client's link.
const QString kInternetAddress = QStringLiteral("203.0.113.2");
// The backend's API host, on the same far side.
const QString kApiAddress = QStringLiteral("203.0.113.3");
// The system's name server, there too.
const QString kResolverAddress = QStringLiteral("203.0.113.53");
// A private address beyond the router: a private range is not the local network.
const QString kBeyondRouterPrivate = QStringLiteral("10.99.0.5");
// A home network on the client's link too, with a name server on it.
const QString kClientHomeAddress = QStringLiteral("192.168.77.1");
const QString kLanResolverAddress = QStringLiteral("192.168.77.53");
// IPv6: the client's link, and a global address beyond its router.
const QString kClientAddress6 = QStringLiteral("2001:db8:1::1");
const QString kRouterAddress6 = QStringLiteral("2001:db8:1::fe");
const QString kFarAddress6 = QStringLiteral("2001:db8:99::99");
// The container's link to the client's namespace: a local network of the client's.
const QString kGatewayAddress = QStringLiteral("10.252.0.1");
const QString kContainerAddress = QStringLiteral("10.252.0.2");
// The window's user: nobody, in the group the helper is told to serve.
constexpr uid_t kWindowUid = 65534;
constexpr gid_t kServedGid = 65534;
// Another user of the machine, in the same group, and one outside it.
const QString kOtherUid = QStringLiteral("65533");
const QString kStrangerUid = QStringLiteral("65532");

// This process acts as root for the steps only root may take (namespaces, ip, nft, starting
// programs as other users), and as the window's user otherwise.
struct AsRoot {
  AsRoot() : _wasRoot(::geteuid() == 0) {
    if (!_wasRoot && (::seteuid(0) != 0 || ::setegid(0) != 0)) qFatal("cannot become root again");
  }
  ~AsRoot() {
    if (!_wasRoot && (::setegid(kServedGid) != 0 || ::seteuid(kWindowUid) != 0)) qFatal("cannot leave root");
  }
  AsRoot(const AsRoot&) = delete;
  AsRoot& operator=(const AsRoot&) = delete;

 private:
  bool _wasRoot;
};

int runCommand(const QString& program, const QStringList& arguments, QByteArray* output = nullptr) {
  AsRoot root;
  return test::runCommand(program, arguments, output);
}

bool ip(const QStringList& arguments) {
  return runCommand(QStringLiteral("ip"), arguments) == 0;
}

bool tablePresent() {
  return runCommand(NftKillSwitchBackend::findNft(), {"list", "table", "inet", "orvex_killswitch"}) == 0;
}

// The owner record the table in place carries.
QString tableRecord() {
  QByteArray listing;
  if (runCommand(NftKillSwitchBackend::findNft(), {"list", "table", "inet", "orvex_killswitch"}, &listing) != 0)
    return {};
  return killswitch::nftTableComment(listing);
}

// Runs a shell line as the window's user or, through setpriv, as another user (in the served
// group), while the event loop serves the test's own servers; true when it exits 0.
bool probe(const QString& line, const QString& uid = {}, const QString& gid = QString::number(kServedGid)) {
  QProcess process;
  process.setProcessChannelMode(QProcess::MergedChannels);
  const QString who = uid.isEmpty() ? QString::number(kWindowUid) : uid;
  const QStringList arguments{"--reuid=" + who, "--regid=" + gid, "--clear-groups", "--", "/bin/bash", "-c", line};
  {
    AsRoot root;
    process.start(QStringLiteral("setpriv"), arguments);
    process.waitForStarted(5000);
  }
  if (!QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 15000)) {
    process.kill();
    process.waitForFinished(2000);
    return false;
  }
  const bool passed = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
  if (!passed)
    qDebug().noquote() << "probe" << who << line << "->" << process.exitCode() << process.readAll().trimmed();
  return passed;
}

// The helper's request tool as `uid`: its exit code and what it printed.
int helperRequest(const QString& socket, const QByteArray& json, const QString& uid, QByteArray* output,
                  const QString& gid = QString::number(kServedGid)) {
  return runCommand(QStringLiteral("setpriv"),
                    {"--reuid=" + uid, "--regid=" + gid, "--clear-groups", "--", QStringLiteral(ORVEX_HELPER_REQUEST),
                     socket, QString::fromLatin1(json)},
                    output);
}

// A name server's answer over UDP, within a bound.
bool dnsAnswers(const QString& uid = {}) {
  return probe(QStringLiteral("exec 3<>/dev/udp/%1/53 && printf 'q' >&3 && timeout 3 head -c 1 <&3 | grep -q q")
                   .arg(kResolverAddress),
               uid);
}

bool connects(const QString& address, quint16 port, const QString& uid = {},
              const QString& gid = QString::number(kServedGid)) {
  return probe(QStringLiteral("timeout 5 bash -c 'exec 3<>/dev/tcp/%1/%2'").arg(address).arg(port), uid, gid);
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

// How a connect ends: refused at once (the block's reject), or lost (no answer within the limit).
QAbstractSocket::SocketError connectOutcome(const QString& address, quint16 port) {
  QTcpSocket socket;
  socket.connectToHost(address, port);
  if (socket.waitForConnected(3000)) return QAbstractSocket::UnknownSocketError;
  const QAbstractSocket::SocketError error = socket.error();
  socket.abort();
  return error;
}

// Sends an ICMPv6 neighbour solicitation carrying `payload` to `address` with hop limit 64, as a
// covert channel would; true when the system let it leave.
bool sendSolicitation(const QString& address, const QByteArray& payload) {
  AsRoot root;
  const int fd = ::socket(AF_INET6, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMPV6);
  if (fd < 0) return false;
  int hops = 64;
  ::setsockopt(fd, IPPROTO_IPV6, IPV6_UNICAST_HOPS, &hops, sizeof hops);
  QByteArray packet(8, '\0');
  packet[0] = char(ND_NEIGHBOR_SOLICIT);
  packet += payload;
  sockaddr_in6 to{};
  to.sin6_family = AF_INET6;
  const Q_IPV6ADDR raw = QHostAddress(address).toIPv6Address();
  std::memcpy(&to.sin6_addr, &raw, sizeof raw);
  const bool sent = ::sendto(fd, packet.constData(), size_t(packet.size()), 0, reinterpret_cast<sockaddr*>(&to),
                             sizeof to) == packet.size();
  ::close(fd);
  return sent;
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
  void anotherUserCanNeitherTakeOverNorLift();
  void anotherUsersFlagLiftsOnlyABlockWhoseOwnerIsGone();
  void userOutsideTheGroupIsRefused();
  void deviceOfAnotherUserNamedLikeTheTunnelGetsNothing();
  void privateAddressBeyondTheRouterStaysBlocked();
  void lanResolverAnswersOnlyTheClient();
  void neighbourSolicitationWithPayloadToAGlobalAddressIsDropped();
  void replacedBlockIsPutBack_data();
  void replacedBlockIsPutBack();

 private:
  struct Session {
    Session(bool option, const QString& socket, quint16 apiPort) {
      test::runTask(settings.settings->setKillSwitch(option));
      connection = std::make_shared<HelperConnection>(socket);
      engine = std::make_unique<HelperVpnEngine>(connection);
      service = std::make_unique<VpnService>(api, *settings.settings, *engine);
      killSwitch = std::make_unique<KillSwitch>(*settings.settings, *service,
                                                std::make_unique<HelperKillSwitchBackend>(connection), kApiAddress);
      killSwitch->setWatchPeriod(std::chrono::milliseconds(200));
      killSwitch->setApiPort(apiPort);
    }
    void settle() { test::runTask(killSwitch->settle()); }
    // Connects and says why not when it could not.
    bool connect() {
      test::runTask(service->connect());
      settle();
      if (service->status().state == VpnConnectionState::connected) return true;
      qWarning().noquote() << "connect failed:" << service->lastError().value_or(QString());
      return false;
    }
    // sing-box dies under the helper, as a crash would end it.
    bool killEngine() {
      qint64 pid = 0;
      {
        AsRoot root;
        QFile pidFile(QStringLiteral("/run/orvexproxy/engine/sing-box.pid"));
        if (pidFile.open(QIODevice::ReadOnly)) pid = pidFile.readAll().trimmed().toLongLong();
        if (pid <= 0 || ::kill(pid_t(pid), SIGKILL) != 0) return false;
      }
      return QTest::qWaitFor([&] { return service->status().state == VpnConnectionState::disconnected; }, 5000);
    }
    // The window goes away without lifting anything, as a crash would end it.
    void crash() {
      killSwitch.reset();
      service.reset();
      engine.reset();
      connection.reset();
    }
    test::FakeVpnApi api;
    test::TestSettings settings;
    std::shared_ptr<HelperConnection> connection;
    std::unique_ptr<HelperVpnEngine> engine;
    std::unique_ptr<VpnService> service;
    std::unique_ptr<KillSwitch> killSwitch;
  };

  // Inside the container's namespace: does a connect to the internet get through the client's?
  bool containerReaches(const QString& address, quint16 port);

  bool _startHelper();

  QTemporaryDir _root;
  QString _socket;
  QProcess _helper;
  QTcpServer _internet;
  // The same hosts on a port the API exception does not name.
  QTcpServer _otherPort;
  QUdpSocket _dnsUdp;
  QTcpServer _dnsTcp;
  // A name server on the client's link, and a service beyond the router at a private address.
  QUdpSocket _lanDns;
  QTcpServer _beyondRouter;
  // What reaches the far IPv6 host over ICMPv6.
  int _icmpSink = -1;
  // A service on the client's local network (the container's side of its link).
  QTcpServer _lan;
  int _clientNs = -1;
  int _containerNs = -1;
};

bool TestKillSwitchNetns::containerReaches(const QString& address, quint16 port) {
  // Entering a namespace is root's; the container's programs are another machine's anyway.
  AsRoot root;
  if (::setns(_containerNs, CLONE_NEWNET) != 0) return false;
  const bool reached = reachable(address, port);
  ::setns(_clientNs, CLONE_NEWNET);
  return reached;
}

bool TestKillSwitchNetns::_startHelper() {
  // The helper's own settings live where only root may write, as it demands: the build folder.
  const QString config = QStringLiteral(ORVEX_TRUSTED_DIR "/helper-netns.conf");
  QFile file(config);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  file.write("# written by tst_kill_switch_netns\nsing-box = " ORVEX_SINGBOX_STANDIN "\n");
  file.close();
  _socket = _root.filePath(QStringLiteral("helper.sock"));
  // A PATH whose `ip` is someone else's, as `sudo -E` would pass a user's: the root helper runs
  // the system's tools only.
  const QString planted = _root.filePath(QStringLiteral("bin"));
  QDir().mkpath(planted);
  QFile fakeIp(QDir(planted).filePath(QStringLiteral("ip")));
  if (!fakeIp.open(QIODevice::WriteOnly)) return false;
  fakeIp.write("#!/bin/sh\ntouch " + QFile::encodeName(_root.filePath(QStringLiteral("planted-ip-ran"))) + "\n");
  fakeIp.close();
  fakeIp.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
  QProcessEnvironment environment;
  environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("orvex.*.debug=true"));
  environment.insert(QStringLiteral("PATH"), planted + QStringLiteral(":/usr/sbin:/usr/bin:/sbin:/bin"));
  _helper.setProcessEnvironment(environment);
  _helper.setProcessChannelMode(QProcess::ForwardedChannels);
  _helper.start(QStringLiteral(ORVEX_HELPER_EXE),
                {"--socket", _socket, "--config", config, "--allow-group", QStringLiteral("nogroup")});
  return _helper.waitForStarted(5000) && QTest::qWaitFor([&] { return QFileInfo::exists(_socket); }, 5000);
}

void TestKillSwitchNetns::initTestCase() {
  if (::geteuid() != 0) QSKIP("needs root: the test creates network namespaces and starts the root helper");
  if (NftKillSwitchBackend::findNft().isEmpty()) QSKIP("nft is not installed (scripts/install-deps installs nftables)");
  if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
    QSKIP("setpriv is not installed (util-linux): the window and other users are other uids");
  // Its own /run (the helper's socket folder and engine folder), /sys (this namespace's devices)
  // and resolv.conf; nothing of the host's changes.
  if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    QSKIP(qPrintable(
        QStringLiteral("cannot create a mount namespace: %1").arg(QString::fromLocal8Bit(std::strerror(errno)))));
  QVERIFY(::mount("tmpfs", "/run", "tmpfs", 0, "mode=0755") == 0);
  const QString resolvConf = _root.filePath(QStringLiteral("resolv.conf"));
  {
    QFile conf(resolvConf);
    QVERIFY(conf.open(QIODevice::WriteOnly));
    conf.write("nameserver " + kResolverAddress.toLatin1() + "\nnameserver " + kLanResolverAddress.toLatin1() + '\n');
  }
  QVERIFY(::mount(QFile::encodeName(resolvConf).constData(), "/etc/resolv.conf", nullptr, MS_BIND, nullptr) == 0);
  // The window's user reaches the test's folder (its socket), nothing more.
  QVERIFY(QFile::setPermissions(
      _root.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther));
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
  QVERIFY(::mount("sysfs", "/sys", "sysfs", 0, nullptr) == 0);
  QVERIFY(ip({"link", "set", "lo", "up"}));
  QVERIFY(ip({"link", "add", "ks-client", "type", "veth", "peer", "name", "ks-internet"}));
  QVERIFY(
      ip({"link", "set", "ks-internet", "netns", QStringLiteral("/proc/%1/fd/%2").arg(::getpid()).arg(internetNs)}));
  QVERIFY(ip({"addr", "add", kClientAddress + "/24", "dev", "ks-client"}));
  QVERIFY(ip({"addr", "add", kClientHomeAddress + "/24", "dev", "ks-client"}));
  QVERIFY(ip({"addr", "add", kClientAddress6 + "/64", "dev", "ks-client", "nodad"}));
  QVERIFY(ip({"link", "set", "ks-client", "up"}));
  // Everything beyond the link goes through the router.
  QVERIFY(ip({"route", "add", "default", "via", kRouterAddress}));
  QVERIFY(ip({"-6", "route", "add", "default", "via", kRouterAddress6}));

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

  // The far side: the router's addresses, the hosts beyond it, a route back to the container, and
  // the servers, created while in its namespace.
  QVERIFY(::setns(internetNs, CLONE_NEWNET) == 0);
  QVERIFY(ip({"addr", "add", kRouterAddress + "/24", "dev", "ks-internet"}));
  QVERIFY(ip({"addr", "add", kLanResolverAddress + "/24", "dev", "ks-internet"}));
  QVERIFY(ip({"addr", "add", kRouterAddress6 + "/64", "dev", "ks-internet", "nodad"}));
  QVERIFY(ip({"addr", "add", kFarAddress6 + "/128", "dev", "ks-internet", "nodad"}));
  for (const QString& far : {kInternetAddress, kApiAddress, kResolverAddress, kBeyondRouterPrivate})
    QVERIFY(ip({"addr", "add", far + "/32", "dev", "ks-internet"}));
  QVERIFY(ip({"link", "set", "ks-internet", "up"}));
  QVERIFY(ip({"route", "add", "10.252.0.0/24", "via", kClientAddress}));
  const bool listening =
      _internet.listen(QHostAddress::AnyIPv4) && _otherPort.listen(QHostAddress::AnyIPv4) &&
      _dnsUdp.bind(QHostAddress(kResolverAddress), 53) && _dnsTcp.listen(QHostAddress(kResolverAddress), 53) &&
      _lanDns.bind(QHostAddress(kLanResolverAddress), 53) && _beyondRouter.listen(QHostAddress(kBeyondRouterPrivate));
  _icmpSink = ::socket(AF_INET6, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_ICMPV6);
  QVERIFY(::setns(_clientNs, CLONE_NEWNET) == 0);
  ::close(internetNs);
  QVERIFY(listening);
  QVERIFY(lanListening);
  QVERIFY(_icmpSink >= 0);
  QVERIFY(ip({"addr", "add", kGatewayAddress + "/24", "dev", "ks-gateway"}));
  QVERIFY(ip({"link", "set", "ks-gateway", "up"}));
  // Forwarding on in the client's namespace only, as a host with containers has it.
  QFile forwarding(QStringLiteral("/proc/sys/net/ipv4/ip_forward"));
  QVERIFY(forwarding.open(QIODevice::WriteOnly) && forwarding.write("1\n") == 2);
  forwarding.close();

  for (QTcpServer* server : {&_internet, &_otherPort, &_dnsTcp, &_lan, &_beyondRouter})
    connect(server, &QTcpServer::newConnection, this, [server] {
      while (QTcpSocket* peer = server->nextPendingConnection()) peer->deleteLater();
    });
  // The name servers answer whatever they are asked with the same bytes.
  for (QUdpSocket* dns : {&_dnsUdp, &_lanDns})
    connect(dns, &QUdpSocket::readyRead, this, [dns] {
      while (dns->hasPendingDatagrams()) {
        const QNetworkDatagram query = dns->receiveDatagram(512);
        dns->writeDatagram(query.data(), query.senderAddress(), quint16(query.senderPort()));
      }
    });
  QTRY_VERIFY_WITH_TIMEOUT(reachable(kInternetAddress, _internet.serverPort()), 10000);
  QTRY_VERIFY_WITH_TIMEOUT(containerReaches(kInternetAddress, _internet.serverPort()), 10000);
  QVERIFY(!tablePresent());
  QVERIFY(_startHelper());
  // The window runs as nobody from here on; the test's root steps go through AsRoot.
  QVERIFY(::setegid(kServedGid) == 0 && ::seteuid(kWindowUid) == 0);
}

void TestKillSwitchNetns::cleanup() {
  // Whatever a failed test left, the next one starts open.
  if (_clientNs >= 0 && ::geteuid() == kWindowUid) {
    QByteArray output;
    runCommand(QStringLiteral(ORVEX_HELPER_EXE), {"--lift", "--socket", _socket}, &output);
  }
}

void TestKillSwitchNetns::cleanupTestCase() {
  if (_clientNs < 0) return;
  if (::geteuid() != 0) {
    if (::seteuid(0) != 0 || ::setegid(0) != 0) return;
  }
  _helper.terminate();
  if (!_helper.waitForFinished(10000)) _helper.kill();
  test::runCommand(NftKillSwitchBackend::findNft(),
                   {"add table inet orvex_killswitch\ndelete table inet orvex_killswitch"});
  for (QTcpServer* server : {&_internet, &_otherPort, &_dnsTcp, &_lan, &_beyondRouter}) server->close();
  _dnsUdp.close();
  _lanDns.close();
  if (_icmpSink >= 0) ::close(_icmpSink);
  test::runCommand(QStringLiteral("ip"), {"link", "delete", "ks-client"});
  test::runCommand(QStringLiteral("ip"), {"link", "delete", "ks-gateway"});
  ::close(_clientNs);
  if (_containerNs >= 0) ::close(_containerNs);
}

void TestKillSwitchNetns::dropKeepsTrafficBlockedUntilTheUsersDisconnect() {
  Session s(true, _socket, _internet.serverPort());
  const quint16 port = _internet.serverPort();
  QVERIFY(reachable(kInternetAddress, port));
  QSignalSpy blockedAfterDrop(s.killSwitch.get(), &KillSwitch::blockedAfterDrop);
  QVERIFY(s.killSwitch->enforceable());

  QVERIFY(s.connect());
  QVERIFY(s.killSwitch->engaged());
  QVERIFY(tablePresent());
  // The stand-in makes no tunnel, so nothing but the exceptions passes even now.
  QVERIFY(!reachable(kInternetAddress, port));
  QVERIFY(reachable(kApiAddress, port));

  QVERIFY(s.killEngine());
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
  // The engine's cleanups ran `ip` several times by now: never the one on the PATH it was given.
  QVERIFY(!QFileInfo::exists(_root.filePath(QStringLiteral("planted-ip-ran"))));
}

void TestKillSwitchNetns::optionOffLeavesTrafficAlone() {
  Session s(false, _socket, _internet.serverPort());
  const quint16 port = _internet.serverPort();
  QVERIFY(s.connect());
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

// The window crashes with the block up: the block stays (and its tunnel ends with the window);
// the flag, asked by the same user, removes it once the window is gone.
void TestKillSwitchNetns::leftoverOfACrashIsRemovedByTheFlag() {
  const quint16 port = _internet.serverPort();
  QByteArray output;
  QCOMPARE(helperRequest(_socket, R"({"request":"engage","apiAddresses":[]})", QString::number(kWindowUid), &output),
           0);
  QVERIFY(tablePresent());
  QVERIFY(!reachable(kInternetAddress, port));

  for (int pass = 0; pass < 2; ++pass) {
    QCOMPARE(runCommand(
                 QStringLiteral("setpriv"),
                 {"--reuid=" + QString::number(kWindowUid), "--regid=" + QString::number(kServedGid), "--clear-groups",
                  "--", "env", "ORVEX_HELPER_SOCKET=" + _socket, ORVEX_CLIENT_EXE, "--disable-kill-switch"},
                 &output),
             0);
    QVERIFY2(output.contains(pass == 0 ? "was removed" : "no kill switch block is in place"), output.constData());
  }
  QVERIFY(!tablePresent());
  QVERIFY(reachable(kInternetAddress, port));
}

void TestKillSwitchNetns::leftoverIsRemovedAtStartWithoutAutoConnect() {
  const quint16 port = _internet.serverPort();
  {
    Session s(true, _socket, _internet.serverPort());
    test::runTask(s.service->connect());
    s.settle();
    s.crash();
  }
  QVERIFY(!reachable(kInternetAddress, port));
  Session next(true, _socket, _internet.serverPort());
  test::runTask(next.settings.settings->setAutoConnect(false));
  test::runTask(next.killSwitch->adoptLeftover());
  QVERIFY(!tablePresent());
  QVERIFY(reachable(kInternetAddress, port));
}

// A container (Docker, Podman, a virtual machine, a hotspot client) routed through the machine
// goes through the forward path: once sing-box dies its traffic must not leave in the clear.
void TestKillSwitchNetns::routedContainerIsBlockedToo() {
  Session s(true, _socket, _internet.serverPort());
  const quint16 port = _internet.serverPort();
  QVERIFY(containerReaches(kInternetAddress, port));
  QVERIFY(s.connect());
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

  Session s(true, _socket, apiPort);
  QVERIFY(s.connect());
  QVERIFY(tablePresent());
  QVERIFY(s.killEngine());
  s.settle();
  QVERIFY(s.killSwitch->blocking());

  // The client (the window's user) still reaches what a reconnect needs.
  QVERIFY(dnsAnswers());
  QVERIFY(connects(kResolverAddress, 53));
  QVERIFY(connects(kApiAddress, apiPort));
  // Another user: no DNS over UDP or TCP, no API host.
  QVERIFY(!dnsAnswers(kOtherUid));
  QVERIFY(!connects(kResolverAddress, 53, kOtherUid));
  QVERIFY(!connects(kApiAddress, apiPort, kOtherUid));
  // Nor root's other programs: the exceptions are the window's, not the helper's user's.
  QVERIFY(!connects(kApiAddress, apiPort, QStringLiteral("0"), QStringLiteral("0")));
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
  Session s(true, _socket, _internet.serverPort());
  const quint16 port = _internet.serverPort();
  QVERIFY(s.connect());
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

// While the window's block is up, another user's client can neither take the tunnel or the block
// over nor lift it: its start, its own engage and lift, and its flag all leave the block.
void TestKillSwitchNetns::anotherUserCanNeitherTakeOverNorLift() {
  Session s(true, _socket, _internet.serverPort());
  const quint16 port = _internet.serverPort();
  QVERIFY(s.connect());
  QVERIFY(s.killEngine());
  s.settle();
  QVERIFY(s.killSwitch->blocking());

  QByteArray output;
  for (const QByteArray& request :
       {QByteArray(R"({"request":"lift"})"), QByteArray(R"({"request":"engage","apiAddresses":[]})"),
        QByteArray(R"({"request":"connect","config":"{}"})"), QByteArray(R"({"request":"disconnect"})")}) {
    QCOMPARE(helperRequest(_socket, request, kOtherUid, &output), 1);
    QVERIFY2(output.contains("In use by another user of this computer"), output.constData());
    QVERIFY(tablePresent());
  }
  // The other user's window: its connect is told, in its language, and leaves the block.
  {
    auto connection = std::make_shared<HelperConnection>(_socket);
    HelperVpnEngine other(connection);
    other.setInUseText([] { return AppStrings(AppLanguage::ru)[QStringLiteral("vpn.inUseByOtherUser")]; });
    // The connection is made (and its credentials taken) while this process is the other user.
    QVERIFY(::seteuid(0) == 0 && ::seteuid(uid_t(kOtherUid.toUInt())) == 0);
    auto status = connection->request(helper::Message::object({{"request", "status"}}), std::chrono::seconds(5));
    QVERIFY(::seteuid(0) == 0 && ::seteuid(kWindowUid) == 0);
    QVERIFY(test::runTask(std::move(status)).has_value());
    QString message;
    try {
      test::runTask(other.start(QString::fromStdString(test::sampleVpnConfig(kApiAddress, port).dump())));
    } catch (const EngineStateError& error) {
      message = error.message();
    }
    QCOMPARE(message, QStringLiteral("Используется другим пользователем этого компьютера"));
    QCOMPARE(test::runTask(other.status()), engine_status::disconnected);
    QVERIFY(tablePresent());
  }
  // What the other user's status says: nothing of the owner's session but that it is in use.
  QCOMPARE(helperRequest(_socket, R"({"request":"status"})", kOtherUid, &output), 0);
  QVERIFY2(output.contains(R"("inUseByOther":true)") && output.contains(R"("block":false)"), output.constData());
  // Its client's start, which removes a block left by its own earlier run: there is none of its own.
  {
    test::TestSettings settings;
    test::runTask(settings.settings->setKillSwitch(true));
    test::runTask(settings.settings->setAutoConnect(false));
    test::FakeVpnApi api;
    auto connection = std::make_shared<HelperConnection>(_socket);
    HelperVpnEngine engine(connection);
    VpnService service(api, *settings.settings, engine);
    QVERIFY(::seteuid(0) == 0 && ::seteuid(uid_t(kOtherUid.toUInt())) == 0);
    auto backend = std::make_unique<HelperKillSwitchBackend>(connection);
    auto status = connection->request(helper::Message::object({{"request", "status"}}), std::chrono::seconds(5));
    QVERIFY(::seteuid(0) == 0 && ::seteuid(kWindowUid) == 0);
    QVERIFY(test::runTask(std::move(status)).has_value());
    KillSwitch theirs(*settings.settings, service, std::move(backend), kApiAddress);
    test::runTask(theirs.adoptLeftover());
    QVERIFY(!theirs.engaged());
    QVERIFY(tablePresent());
  }
  // Its recovery flag while the owner's window runs.
  QCOMPARE(runCommand(QStringLiteral("setpriv"),
                      {"--reuid=" + kOtherUid, "--regid=" + QString::number(kServedGid), "--clear-groups", "--", "env",
                       "ORVEX_HELPER_SOCKET=" + _socket, ORVEX_CLIENT_EXE, "--disable-kill-switch"},
                      &output),
           1);
  QVERIFY2(output.contains("still runs"), output.constData());
  QVERIFY(tablePresent());
  QVERIFY(!reachable(kInternetAddress, port));
  QVERIFY(!connects(kInternetAddress, port, kOtherUid));

  s.killSwitch->release();
  s.settle();
  QVERIFY(!tablePresent());
}

void TestKillSwitchNetns::anotherUsersFlagLiftsOnlyABlockWhoseOwnerIsGone() {
  QByteArray output;
  QCOMPARE(helperRequest(_socket, R"({"request":"engage","apiAddresses":[]})", QString::number(kWindowUid), &output),
           0);
  QVERIFY(tablePresent());
  // The window that engaged is gone: another user may end what it left.
  QCOMPARE(runCommand(QStringLiteral("setpriv"),
                      {"--reuid=" + kOtherUid, "--regid=" + QString::number(kServedGid), "--clear-groups", "--", "env",
                       "ORVEX_HELPER_SOCKET=" + _socket, ORVEX_CLIENT_EXE, "--disable-kill-switch"},
                      &output),
           0);
  QVERIFY2(output.contains("was removed"), output.constData());
  QVERIFY(!tablePresent());
}

void TestKillSwitchNetns::userOutsideTheGroupIsRefused() {
  QByteArray output;
  QCOMPARE(helperRequest(_socket, R"({"request":"engage","apiAddresses":[]})", kStrangerUid, &output, kStrangerUid), 1);
  QVERIFY2(output.contains(R"("event":"refused")"), output.constData());
  QVERIFY(!tablePresent());
}

// While sing-box is down the tunnel's name is free: a device another user creates under it
// receives nothing, because the block names the device sing-box made by its index.
void TestKillSwitchNetns::deviceOfAnotherUserNamedLikeTheTunnelGetsNothing() {
  Session s(true, _socket, _internet.serverPort());
  const quint16 port = _internet.serverPort();
  QVERIFY(s.connect());
  QVERIFY(s.killEngine());
  s.settle();
  QVERIFY(s.killSwitch->blocking());
  QVERIFY(ip({"tuntap", "add", "dev", "orvex-tun", "mode", "tun", "user", kOtherUid}));
  QVERIFY(ip({"link", "set", "orvex-tun", "up"}));
  QVERIFY(ip({"route", "add", kInternetAddress + "/32", "dev", "orvex-tun", "metric", "1"}));
  // Let through, the connect would vanish into the device; refused, the block answered at once.
  const QAbstractSocket::SocketError outcome = connectOutcome(kInternetAddress, port);
  ip({"link", "delete", "orvex-tun"});
  QCOMPARE(outcome, QAbstractSocket::ConnectionRefusedError);
  s.killSwitch->release();
  s.settle();
}

void TestKillSwitchNetns::privateAddressBeyondTheRouterStaysBlocked() {
  const quint16 port = _beyondRouter.serverPort();
  QVERIFY(reachable(kBeyondRouterPrivate, port));
  Session s(true, _socket, _internet.serverPort());
  QVERIFY(s.connect());
  QVERIFY(s.killEngine());
  s.settle();
  QVERIFY(s.killSwitch->blocking());
  QVERIFY(!reachable(kBeyondRouterPrivate, port));
  QVERIFY(!connects(kBeyondRouterPrivate, port, kOtherUid));
  // The client's own link is the local network.
  QVERIFY(reachable(kContainerAddress, _lan.serverPort()));
  s.killSwitch->release();
  s.settle();
}

// A resolver on the local network answers the client, not every program.
void TestKillSwitchNetns::lanResolverAnswersOnlyTheClient() {
  const QString lanDns =
      QStringLiteral("exec 3<>/dev/udp/%1/53 && printf 'q' >&3 && timeout 3 head -c 1 <&3 | grep -q q")
          .arg(kLanResolverAddress);
  QVERIFY(probe(lanDns, kOtherUid));
  Session s(true, _socket, _internet.serverPort());
  QVERIFY(s.connect());
  QVERIFY(s.killEngine());
  s.settle();
  QVERIFY(probe(lanDns));
  QVERIFY(!probe(lanDns, kOtherUid));
  s.killSwitch->release();
  s.settle();
  QVERIFY(probe(lanDns, kOtherUid));
}

// Neighbour discovery stays on the link: a solicitation that carries data to a global address
// beyond the router does not leave.
void TestKillSwitchNetns::neighbourSolicitationWithPayloadToAGlobalAddressIsDropped() {
  const auto received = [this](const QByteArray& marker) {
    return QTest::qWaitFor(
        [&] {
          char buffer[2048];
          const ssize_t got = ::recv(_icmpSink, buffer, sizeof buffer, 0);
          return got > 0 && QByteArray(buffer, int(got)).contains(marker);
        },
        1500);
  };
  QVERIFY(sendSolicitation(kFarAddress6, "EXFIL-open"));
  QVERIFY(received("EXFIL-open"));
  Session s(true, _socket, _internet.serverPort());
  QVERIFY(s.connect());
  QVERIFY(s.killEngine());
  s.settle();
  QVERIFY(s.killSwitch->blocking());
  sendSolicitation(kFarAddress6, "EXFIL-blocked");
  QVERIFY(!received("EXFIL-blocked"));
  s.killSwitch->release();
  s.settle();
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
  Session s(true, _socket, _internet.serverPort());
  const quint16 port = _internet.serverPort();
  QVERIFY(s.connect());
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

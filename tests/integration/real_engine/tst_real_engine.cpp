// The client with real sing-box and a real TUN, in network namespaces of the test's own (see
// support/real_network_linux.h), as a user meets it on Linux: a root orvexproxy-helper runs sing-box
// and the kill switch's block, and the window's side (the VPN service over the helper's engine and
// block) asks it over its socket. Run once per sing-box version: the version comes from
// ORVEX_REAL_SINGBOX_VERSION, set by the ctest entry.
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>

#include "support/real_network_linux.h"
#include "support/run_command.h"
#include "support/vpn_test_support.h"
#include "vpn/engine/vpn_engine_helper_linux.h"
#include "vpn/engine/vpn_engine_linux.h"
#include "vpn/killswitch/kill_switch.h"
#include "vpn/killswitch/kill_switch_nft_linux.h"
#include "vpn/vpn_service.h"

using namespace orvex;
using namespace orvex::test::real_net;
using nlohmann::ordered_json;

namespace {

const QString kOtherUid = QStringLiteral("65534");
// The API host the kill switch keeps open; the fake backend answers without the network.
const QString kApiAddress = QStringLiteral("198.51.100.80");

QByteArray peerOf(const std::optional<QByteArray>& body) {
  return body.value_or("(failed)");
}

QList<int> rulePriorities(bool v6) {
  QByteArray listing;
  test::runCommand(QStringLiteral("ip"), {v6 ? "-6" : "-4", "rule", "show"}, &listing);
  QList<int> found;
  for (const QByteArray& line : listing.split('\n')) {
    const int priority = line.split(':').value(0).trimmed().toInt();
    if (priority >= LinuxSingBoxSystem::kRulePriority &&
        priority <= LinuxSingBoxSystem::kRulePriority + LinuxSingBoxSystem::kRulePrioritySpan)
      found.append(priority);
  }
  return found;
}

QByteArray routesOfOurTable(bool v6) {
  QByteArray listing;
  // A table the kernel never made (or removed with its last route) is an error to list.
  if (test::runCommand(QStringLiteral("ip"),
                       {v6 ? "-6" : "-4", "route", "show", "table", QString::number(LinuxSingBoxSystem::kRouteTable)},
                       &listing) != 0)
    return {};
  return listing.trimmed();
}

bool tunPresent() {
  return test::runCommand(QStringLiteral("ip"), {"link", "show", "orvex-tun"}) == 0;
}

bool blockPresent() {
  return test::runCommand(NftKillSwitchBackend::findNft(), {"list", "table", "inet", "orvex_killswitch"}) == 0;
}

// What the engine leaves when it is done: nothing.
QString leftovers() {
  QStringList found;
  if (!rulePriorities(false).isEmpty()) found << QStringLiteral("IPv4 rules");
  if (!rulePriorities(true).isEmpty()) found << QStringLiteral("IPv6 rules");
  if (!routesOfOurTable(false).isEmpty()) found << QStringLiteral("IPv4 routes");
  if (!routesOfOurTable(true).isEmpty()) found << QStringLiteral("IPv6 routes");
  if (tunPresent()) found << QStringLiteral("orvex-tun");
  return found.join(u',');
}

}  // namespace

class TestRealEngine : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase();
  void cleanupTestCase();
  void init();
  void cleanup();
  void trafficGoesThroughTheTunnelAndNothingStays();
  void namesAreAnsweredThroughTheTunnel_data();
  void namesAreAnsweredThroughTheTunnel();
  void ipv6FailsAtOnceWhileConnected();
  void latencyIsMeasuredOutsideTheTunnel();
  void latencyOfALocalNetworkGoesByItsInterface();
  void serverChangeUsesTheOtherOutbound();
  void killSwitchHoldsWithTheRealTunnel();
  void reconnectsAfterSingBoxIsKilled();
  void quitLeavesNothing();

 private:
  struct Session {
    Session(test::RealNetwork& net, const QString& root, const QString& singBox, int counter, bool killSwitchOn) {
      socket = QDir(root).filePath(QStringLiteral("helper-%1.sock").arg(counter));
      QString error;
      started = net.startHelper(helper, QStringLiteral(ORVEX_HELPER_EXE), singBox, socket, &error);
      if (!started) {
        qWarning().noquote() << error;
        return;
      }
      connection = std::make_shared<HelperConnection>(socket);
      engine = std::make_unique<HelperVpnEngine>(connection);
      test::runTask(settings.settings->setKillSwitch(killSwitchOn));
      service = std::make_unique<VpnService>(api, *settings.settings, *engine);
      killSwitch = std::make_unique<KillSwitch>(*settings.settings, *service,
                                                std::make_unique<HelperKillSwitchBackend>(connection), kApiAddress);
      killSwitch->setWatchPeriod(std::chrono::milliseconds(200));
    }
    ~Session() {
      if (service) test::runTask(service->disconnect());
      if (killSwitch) test::runTask(killSwitch->settle());
      quitWindow();
      if (helper.state() != QProcess::NotRunning) {
        helper.terminate();
        if (!helper.waitForFinished(15000)) helper.kill();
        helper.waitForFinished(2000);
      }
    }
    // The window's side goes away; the helper sees its connection end.
    void quitWindow() {
      killSwitch.reset();
      service.reset();
      engine.reset();
      connection.reset();
    }
    bool connect() {
      test::runTask(service->connect());
      test::runTask(killSwitch->settle());
      return service->status().state == VpnConnectionState::connected;
    }
    bool disconnect() {
      test::runTask(service->disconnect());
      test::runTask(killSwitch->settle());
      return service->status().state == VpnConnectionState::disconnected;
    }
    // The sing-box the helper runs now, or 0.
    qint64 singBoxPid() const { return test::childNamed(helper.processId(), QStringLiteral("sing-box")); }
    QProcess helper;
    QString socket;
    bool started = false;
    test::RealBackendApi api;
    test::TestSettings settings;
    std::shared_ptr<HelperConnection> connection;
    std::unique_ptr<HelperVpnEngine> engine;
    std::unique_ptr<VpnService> service;
    std::unique_ptr<KillSwitch> killSwitch;
  };

  std::unique_ptr<Session> session(bool killSwitchOn = false, const QString& singBox = {}) {
    auto made = std::make_unique<Session>(*_net, _root.path(), singBox.isEmpty() ? _singBox : singBox, ++_sessions,
                                          killSwitchOn);
    return made->started ? std::move(made) : nullptr;
  }
  // The same sing-box as a plain `go install` builds it: "sing-box version unknown".
  QString unstampedSingBox();

  QString _version;
  QString _singBox;
  QTemporaryDir _root;
  std::unique_ptr<test::RealNetwork> _net;
  int _sessions = 0;
};

QString TestRealEngine::unstampedSingBox() {
  const QString path = _root.filePath(QStringLiteral("unstamped-sing-box"));
  QFile script(path);
  if (!script.open(QIODevice::WriteOnly)) return {};
  script.write(QStringLiteral("#!/bin/sh\nif [ \"$1\" = version ]; then\n"
                              "  printf 'sing-box version unknown\\n\\nEnvironment: go1.26 linux/amd64\\n"
                              "Tags: with_gvisor,with_clash_api\\n'\n  exit 0\nfi\nexec '%1' \"$@\"\n")
                   .arg(_singBox)
                   .toUtf8());
  script.close();
  QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  return path;
}

void TestRealEngine::initTestCase() {
  _version = qEnvironmentVariable("ORVEX_REAL_SINGBOX_VERSION", test::realSingBoxVersions().constLast());
  const test::RealSingBox found = test::realSingBox(_version);
  QString missing = found.missing;
  if (missing.isEmpty() && ::geteuid() != 0)
    missing = QStringLiteral("needs root: the test makes network namespaces, a TUN device and nftables rules");
  for (const char* tool : {"vde_switch", "wirefilter", "setpriv", "unshare"})
    if (missing.isEmpty() && QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
      missing = QStringLiteral("%1 is not installed (scripts/install-deps installs it)").arg(QString::fromLatin1(tool));
  if (missing.isEmpty() && NftKillSwitchBackend::findNft().isEmpty())
    missing = QStringLiteral("nft is not installed (scripts/install-deps installs nftables)");
  if (!missing.isEmpty()) {
    if (test::realSingBoxRequired()) QFAIL(qPrintable(missing + QStringLiteral(" (ORVEX_REQUIRE_REAL_SINGBOX=1)")));
    QSKIP(qPrintable(missing));
  }
  _singBox = found.path;
  qInfo().noquote() << "real sing-box" << _version << _singBox;
  // Each direction of the client's link is delayed, so that a round trip takes at least 30 ms
  // (wirefilter delivers up to a millisecond before its delay is up).
  _net = std::make_unique<test::RealNetwork>(test::RealNetwork::Options{16, true});
  QString error;
  QVERIFY2(_net->build(&error), qPrintable(error));
  QVERIFY2(_net->startProxy(_singBox, &error), qPrintable(error));
  // Outside the tunnel the internet sees the client itself (the proxy only forwards).
  QTRY_COMPARE_WITH_TIMEOUT(peerOf(test::httpGet()), "peer=" + kClientAddress.toLatin1(), 10000);
}

void TestRealEngine::cleanupTestCase() {
  if (_net) qInfo().noquote() << "resolvectl calls (stub):" << _net->resolvectlCalls().join(QStringLiteral("; "));
  _net.reset();
}

void TestRealEngine::init() {
  QVERIFY2(leftovers().isEmpty(), qPrintable(leftovers()));
}

void TestRealEngine::cleanup() {
  // Whatever a failed case left, the next one starts open.
  test::runCommand(NftKillSwitchBackend::findNft(),
                   {"add table inet orvex_killswitch\ndelete table inet orvex_killswitch"});
}

void TestRealEngine::trafficGoesThroughTheTunnelAndNothingStays() {
  auto s = session();
  QVERIFY(s);
  QCOMPARE(peerOf(test::httpGet()), "peer=" + kClientAddress.toLatin1());
  QVERIFY2(s->connect(), qPrintable(s->service->lastError().value_or(QString())));
  // The helper runs sing-box, not the window's side.
  QVERIFY(s->singBoxPid() > 0);
  QVERIFY(tunPresent());
  QVERIFY(!rulePriorities(false).isEmpty());
  // sing-box pointed "resolvectl" at its TUN (in the background, after its start line): the stub
  // first on PATH took it, never the machine's.
  QTRY_VERIFY2_WITH_TIMEOUT(_net->resolvectlCalls().contains(QStringLiteral("dns orvex-tun 172.19.0.2")),
                            qPrintable(_net->resolvectlCalls().join(u'|')), 5000);
  QCOMPARE(peerOf(test::httpGet()), "peer=" + kProxyUplink.toLatin1());
  const QByteArray log = _net->proxyLog();
  QVERIFY2(log.contains("inbound connection from " + kClientAddress.toLatin1()), log.right(2000).constData());
  QVERIFY2(log.contains("outbound connection to " + kWebAddress.toLatin1() + ":80"), log.right(2000).constData());

  QVERIFY(s->disconnect());
  QCOMPARE(peerOf(test::httpGet()), "peer=" + kClientAddress.toLatin1());
  QCOMPARE(leftovers(), QString());
}

void TestRealEngine::namesAreAnsweredThroughTheTunnel_data() {
  QTest::addColumn<bool>("stamped");
  QTest::newRow("release build") << true;
  // Without its version sing-box must still get the rule-action form: from 1.13.1 on the legacy
  // inbound fields are taken and ignored, and no name would be captured.
  QTest::newRow("build without its version") << false;
}

void TestRealEngine::namesAreAnsweredThroughTheTunnel() {
  QFETCH(bool, stamped);
  auto s = session(false, stamped ? QString() : unstampedSingBox());
  QVERIFY(s);
  // Nothing listens there: only sing-box's capture answers.
  QCOMPARE(test::dnsQuery(kDeadResolverAddress, QStringLiteral("example.test"), 1500), std::nullopt);
  QVERIFY(s->connect());
  const qsizetype asked = _net->nameServerPeers().size();
  QCOMPARE(test::dnsQuery(kDeadResolverAddress, QStringLiteral("example.test")).value_or(QStringLiteral("no answer")),
           kWebAddress);
  const QStringList askers = _net->nameServerPeers().mid(asked);
  QVERIFY2(!askers.isEmpty(), "the name server was never asked");
  QCOMPARE(askers, QStringList(askers.size(), kProxyUplink));
  QVERIFY(s->disconnect());
}

void TestRealEngine::ipv6FailsAtOnceWhileConnected() {
  auto s = session();
  QVERIFY(s);
  QCOMPARE(test::tcpConnect(kProxyAddress6, kProxyPort), 0);
  QVERIFY(s->connect());
  QElapsedTimer clock;
  clock.start();
  QCOMPARE(test::tcpConnect(kProxyAddress6, kProxyPort), ENETUNREACH);
  QVERIFY2(clock.elapsed() < 500, qPrintable(QString::number(clock.elapsed())));
  QVERIFY(s->disconnect());
  QCOMPARE(test::tcpConnect(kProxyAddress6, kProxyPort), 0);
}

void TestRealEngine::latencyIsMeasuredOutsideTheTunnel() {
  auto s = session(true);
  QVERIFY(s);
  // The endpoints are known from a fetch of the configuration, as at start.
  test::runTask(s->service->prefetchServers());
  const auto before = test::runTask(s->service->pingServerTag(kFarGroup));
  QVERIFY(before.has_value());
  QVERIFY2(*before >= 30, qPrintable(QString::number(*before)));
  QVERIFY(s->connect());
  const auto during = test::runTask(s->service->pingServerTag(kFarGroup));
  qInfo().noquote() << QStringLiteral("latency of %1: %2 ms disconnected, %3 ms connected")
                           .arg(kFarGroup)
                           .arg(*before)
                           .arg(during ? QString::number(*during) : QStringLiteral("none"));
  QVERIFY(during.has_value());
  QVERIFY2(*during >= 30, qPrintable(QString::number(*during)));
  // A dead endpoint stays dead while connected: the tunnel does not answer for it.
  QCOMPARE(test::runTask(s->service->pingServerTag(kDeadGroup)), std::nullopt);
  QVERIFY(s->disconnect());
}

void TestRealEngine::latencyOfALocalNetworkGoesByItsInterface() {
  // A listener in the container, on the client's second network: sing-box's own dialer reaches it
  // by that network's interface, never by the default route through the proxy.
  const QString container = QStringLiteral("10.252.0.2");
  const int home = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
  const QByteArray containerPath = QFile::encodeName(QStringLiteral("/run/netns/") + _net->containerNamespace());
  const int inside = ::open(containerPath.constData(), O_RDONLY | O_CLOEXEC);
  QVERIFY(home >= 0 && inside >= 0);
  QTcpServer listener;
  QVERIFY(::setns(inside, CLONE_NEWNET) == 0);
  const bool listening = listener.listen(QHostAddress(container), 0);
  QVERIFY(::setns(home, CLONE_NEWNET) == 0);
  ::close(inside);
  ::close(home);
  QVERIFY(listening);
  auto s = session(true);
  QVERIFY(s);
  for (const bool connected : {false, true}) {
    if (connected) QVERIFY(s->connect());
    const test::RealNetwork::Counters before = _net->counters();
    const auto time =
        test::runTask(s->engine->measureConnect(container, listener.serverPort(), std::chrono::milliseconds(1500)));
    QVERIFY2(time.has_value(), connected ? "connected" : "disconnected");
    QCOMPARE(_net->counters().toOthers, before.toOthers);
  }
  QVERIFY(s->disconnect());
}

void TestRealEngine::serverChangeUsesTheOtherOutbound() {
  auto s = session();
  QVERIFY(s);
  QVERIFY(s->connect());
  QCOMPARE(peerOf(test::httpGet()), "peer=" + kProxyUplink.toLatin1());
  const qsizetype logged = _net->proxyLog().size();
  // Requests one after the other while the group changes: the longest stretch without an answer.
  bool switched = false;
  const std::optional<QString> far = kFarGroup;
  auto change = [&]() -> QCoro::Task<> {
    co_await s->service->changeServer(far);
    switched = true;
  };
  auto task = change();
  QElapsedTimer clock;
  clock.start();
  qint64 lastAnswer = 0;
  qint64 gap = 0;
  while (!switched || clock.elapsed() - lastAnswer > 0) {
    const bool answered = test::httpGet(QStringLiteral("/"), {}, 2).has_value();
    const qint64 now = clock.elapsed();
    if (answered) {
      gap = std::max(gap, now - lastAnswer);
      lastAnswer = now;
      if (switched) break;
    }
    if (now > 30000) break;
  }
  test::runTask(std::move(task));
  qInfo().noquote() << QStringLiteral("server change: %1 ms without an answer").arg(gap);
  QCOMPARE(s->service->status().state, VpnConnectionState::connected);
  const QByteArray after = _net->proxyLog().mid(logged);
  QCOMPARE(peerOf(test::httpGet()), "peer=" + kProxyUplink.toLatin1());
  QVERIFY2(_net->proxyLog().mid(logged).contains("inbound/shadowsocks[ss-far]: inbound connection to " +
                                                 kWebAddress.toLatin1()),
           after.constData());
  QVERIFY(s->disconnect());
}

void TestRealEngine::killSwitchHoldsWithTheRealTunnel() {
  auto s = session(true);
  QVERIFY(s);
  QVERIFY(s->connect());
  QVERIFY(s->killSwitch->engaged());
  // sing-box's own sockets carry the mark and the client's user: through the block.
  QCOMPARE(peerOf(test::httpGet()), "peer=" + kProxyUplink.toLatin1());

  const qint64 pid = s->singBoxPid();
  QVERIFY(pid > 0);
  QVERIFY(::kill(pid_t(pid), SIGKILL) == 0);
  QTRY_COMPARE_WITH_TIMEOUT(s->service->status().state, VpnConnectionState::disconnected, 10000);
  test::runTask(s->killSwitch->settle());
  QVERIFY(s->killSwitch->engaged());
  QTRY_VERIFY_WITH_TIMEOUT(leftovers().isEmpty(), 10000);
  // The client's own latency probes still pass, outside the tunnel that is gone.
  const auto latency = test::runTask(s->service->pingServerTag(kFarGroup));
  QVERIFY2(latency.value_or(0) >= 30, qPrintable(QString::number(latency.value_or(-1))));

  const test::RealNetwork::Counters before = _net->counters();
  QVERIFY(before.toOthers >= 0);
  const qsizetype webSeen = _net->webPeers().size();
  const qsizetype dnsSeen = _net->nameServerPeers().size();
  QCOMPARE(test::httpGet(QStringLiteral("/"), {}, 3), std::nullopt);
  QCOMPARE(test::httpGet(QStringLiteral("/"), kOtherUid, 3), std::nullopt);
  QVERIFY(!test::udpAnswersAs(kNameServerAddress, kOtherUid));
  QVERIFY(_net->inNamespace(_net->containerNamespace(),
                            {"timeout", "3", "bash", "-c", "exec 3<>/dev/tcp/" + kWebAddress + "/80"}) != 0);
  const test::RealNetwork::Counters after = _net->counters();
  QCOMPARE(after.toOthers, before.toOthers);
  QCOMPARE(after.ipv6, before.ipv6);
  QCOMPARE(_net->webPeers().size(), webSeen);
  QCOMPARE(_net->nameServerPeers().size(), dnsSeen);

  // A reconnect while blocked comes up and carries traffic again.
  QVERIFY2(s->connect(), qPrintable(s->service->lastError().value_or(QString())));
  QCOMPARE(peerOf(test::httpGet()), "peer=" + kProxyUplink.toLatin1());
  QVERIFY(_net->counters().toProxyPort > after.toProxyPort);
  QVERIFY(s->disconnect());
  QVERIFY(!blockPresent());
}

void TestRealEngine::reconnectsAfterSingBoxIsKilled() {
  auto s = session(true);
  QVERIFY(s);
  test::runTask(s->settings.settings->setAutoReconnect(true));
  QVERIFY2(s->connect(), qPrintable(s->service->lastError().value_or(QString())));
  QVERIFY(s->killSwitch->engaged());
  QCOMPARE(peerOf(test::httpGet()), "peer=" + kProxyUplink.toLatin1());

  const qint64 first = s->singBoxPid();
  QVERIFY(first > 0);
  const test::RealNetwork::Counters before = _net->counters();
  QVERIFY(before.toOthers >= 0);
  QSignalSpy reconnecting(s->service.get(), &VpnService::reconnectingChanged);
  QElapsedTimer sinceKill;
  sinceKill.start();
  QVERIFY(::kill(pid_t(first), SIGKILL) == 0);
  QTRY_VERIFY_WITH_TIMEOUT(s->service->status().state != VpnConnectionState::connected, 5000);
  QVERIFY(s->service->reconnecting());
  QVERIFY(s->killSwitch->engaged());
  // Between the drop and the retry the client's own traffic finds the block, not the network.
  QVERIFY(_net->inNamespace(_net->containerNamespace(),
                            {"timeout", "0.5", "bash", "-c", "exec 3<>/dev/tcp/" + kWebAddress + "/80"}) != 0);

  // The first retry is due a second after the drop.
  QTRY_COMPARE_WITH_TIMEOUT(s->service->status().state, VpnConnectionState::connected, 10000);
  const qint64 gap = sinceKill.elapsed();
  qInfo().noquote() << QStringLiteral("reconnect after SIGKILL: connected again after %1 ms").arg(gap);
  QVERIFY2(gap >= 900, qPrintable(QString::number(gap)));
  QVERIFY(!s->service->reconnecting());
  QCOMPARE(reconnecting.size(), 2);
  QCOMPARE(s->service->reconnectAttempt(), 0);
  const qint64 second = s->singBoxPid();
  QVERIFY2(second > 0 && second != first, qPrintable(QStringLiteral("%1 -> %2").arg(first).arg(second)));
  test::runTask(s->killSwitch->settle());
  QVERIFY(s->killSwitch->engaged());
  QCOMPARE(peerOf(test::httpGet()), "peer=" + kProxyUplink.toLatin1());

  const test::RealNetwork::Counters after = _net->counters();
  QCOMPARE(after.toOthers, before.toOthers);
  QCOMPARE(after.ipv6, before.ipv6);
  QVERIFY(after.toProxyPort > before.toProxyPort);
  QVERIFY(s->disconnect());
  QVERIFY(!s->service->reconnecting());
  QVERIFY(!blockPresent());
  QTRY_COMPARE_WITH_TIMEOUT(leftovers(), QString(), 10000);
  QTRY_COMPARE_WITH_TIMEOUT(s->singBoxPid(), 0, 10000);
}

void TestRealEngine::quitLeavesNothing() {
  auto s = session(true);
  QVERIFY(s);
  QVERIFY(s->connect());
  QVERIFY(blockPresent());
  const qint64 pid = s->singBoxPid();
  QVERIFY(pid > 0);
  const QString exe = QStringLiteral("/proc/%1/exe").arg(pid);
  // What the application does on its way out: the block is lifted, then the window goes, and the
  // helper ends the tunnel of the window that went away.
  s->killSwitch->liftBeforeQuit();
  s->quitWindow();
  QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(exe) || QFileInfo(exe).symLinkTarget().isEmpty(), 10000);
  QVERIFY(!blockPresent());
  QTRY_COMPARE_WITH_TIMEOUT(leftovers(), QString(), 10000);
  QCOMPARE(peerOf(test::httpGet()), "peer=" + kClientAddress.toLatin1());
}

QTEST_GUILESS_MAIN(TestRealEngine)
#include "tst_real_engine.moc"

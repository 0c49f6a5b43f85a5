// The client's Linux engine with real sing-box and a real TUN, in network namespaces of the test's
// own (see support/real_network_linux.h). Run once per sing-box version: the version comes from
// ORVEX_REAL_SINGBOX_VERSION, set by the ctest entry.
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <unistd.h>

#include "support/real_network_linux.h"
#include "support/run_command.h"
#include "support/vpn_test_support.h"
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

QByteArray peerOf(const std::optional<QByteArray>& body) { return body.value_or("(failed)"); }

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

bool tunPresent() { return test::runCommand(QStringLiteral("ip"), {"link", "show", "orvex-tun"}) == 0; }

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
  void serverChangeUsesTheOtherOutbound();
  void killSwitchHoldsWithTheRealTunnel();
  void quitLeavesNothing();

 private:
  struct Session {
    Session(const QString& root, const QString& singBox, int counter, bool killSwitchOn) {
      const QString app = QDir(root).filePath(QStringLiteral("app-%1").arg(counter));
      QDir().mkpath(app);
      QFile::link(singBox, QDir(app).filePath(QStringLiteral("sing-box")));
      LinuxSingBoxOptions options;
      options.applicationDirectory = app;
      options.searchPath = false;
      options.stateDirectory = QDir(root).filePath(QStringLiteral("state-%1").arg(counter));
      engine = std::make_unique<VpnEngineLinux>(options, std::make_shared<ProcessCommandRunner>());
      test::runTask(settings.settings->setKillSwitch(killSwitchOn));
      service = std::make_unique<VpnService>(api, *settings.settings, *engine);
      const QString resolvConf = QDir(root).filePath(QStringLiteral("resolv-%1.conf").arg(counter));
      QFile conf(resolvConf);
      if (conf.open(QIODevice::WriteOnly)) conf.write("nameserver " + kProxyAddress.toLatin1() + '\n');
      conf.close();
      // As the helper does: the tunnel is let through by the index of the device this sing-box made.
      NftKillSwitchBackend::Options blockOptions{{}, std::nullopt, {resolvConf}};
      VpnEngineLinux* driver = engine.get();
      blockOptions.tunnelIndex = [driver] {
        return driver->currentStatus() == engine_status::connected ? engineTunnelIndex() : 0;
      };
      killSwitch = std::make_unique<KillSwitch>(*settings.settings, *service,
                                                std::make_unique<NftKillSwitchBackend>(blockOptions), kApiAddress);
      killSwitch->setWatchPeriod(std::chrono::milliseconds(200));
    }
    ~Session() {
      if (service) test::runTask(service->disconnect());
      if (killSwitch) test::runTask(killSwitch->settle());
      killSwitch.reset();
      service.reset();
      engine.reset();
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
    test::RealBackendApi api;
    test::TestSettings settings;
    std::unique_ptr<VpnEngineLinux> engine;
    std::unique_ptr<VpnService> service;
    std::unique_ptr<KillSwitch> killSwitch;
  };

  std::unique_ptr<Session> session(bool killSwitchOn = false, const QString& singBox = {}) {
    return std::make_unique<Session>(_root.path(), singBox.isEmpty() ? _singBox : singBox, ++_sessions, killSwitchOn);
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
  for (const char* tool : {"vde_switch", "wirefilter", "setpriv"})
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

void TestRealEngine::init() { QVERIFY2(leftovers().isEmpty(), qPrintable(leftovers())); }

void TestRealEngine::cleanup() {
  // Whatever a failed case left, the next one starts open.
  test::runCommand(NftKillSwitchBackend::findNft(), {"add table inet orvex_killswitch\ndelete table inet orvex_killswitch"});
}

void TestRealEngine::trafficGoesThroughTheTunnelAndNothingStays() {
  auto s = session();
  QCOMPARE(peerOf(test::httpGet()), "peer=" + kClientAddress.toLatin1());
  QVERIFY2(s->connect(), qPrintable(s->service->lastError().value_or(QString())));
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

void TestRealEngine::serverChangeUsesTheOtherOutbound() {
  auto s = session();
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
  QVERIFY(s->connect());
  QVERIFY(s->killSwitch->engaged());
  // sing-box's own sockets carry the mark and the client's user: through the block.
  QCOMPARE(peerOf(test::httpGet()), "peer=" + kProxyUplink.toLatin1());

  const qint64 pid = s->engine->processId();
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

void TestRealEngine::quitLeavesNothing() {
  auto s = session(true);
  QVERIFY(s->connect());
  QVERIFY(blockPresent());
  const qint64 pid = s->engine->processId();
  // What the application does on its way out: the block is lifted, then the engine ends sing-box.
  s->killSwitch->liftBeforeQuit();
  s->killSwitch.reset();
  s->service.reset();
  s->engine.reset();
  QVERIFY(!QFileInfo::exists(QStringLiteral("/proc/%1/exe").arg(pid)) ||
          QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget().isEmpty());
  QVERIFY(!blockPresent());
  QCOMPARE(leftovers(), QString());
  QCOMPARE(peerOf(test::httpGet()), "peer=" + kClientAddress.toLatin1());
}

QTEST_GUILESS_MAIN(TestRealEngine)
#include "tst_real_engine.moc"

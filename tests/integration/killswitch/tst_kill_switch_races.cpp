// Races around the kill switch's block, against the real nft inside network namespaces of the
// test's own (the client's, and one beyond a veth pair that holds its resolvers):
// - a quit while the table is being installed, or before the check for a table left by an
//   earlier run has answered: the nft child outlives the quit unless the client ends or waits for
//   it, and its table would then hold with no client left to lift it;
// - a reconnect while blocked after the system's resolver changed: the configuration request must
//   leave only once the table lets the new resolver through.
// The host's own network is never touched: the test leaves it before creating anything.
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtTest>

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

#include "api/api_exception.h"
#include "core/async.h"
#include "core/one_shot.h"
#include "support/run_command.h"
#include "support/vpn_test_support.h"
#include "vpn/killswitch/kill_switch.h"
#include "vpn/killswitch/kill_switch_nft_linux.h"
#include "vpn/vpn_service.h"

using namespace orvex;

namespace {

using test::runCommand;

bool tablePresent() {
  return runCommand(NftKillSwitchBackend::findNft(), {"list", "table", "inet", "orvex_killswitch"}) == 0;
}

bool ip(const QStringList& arguments) {
  return runCommand(QStringLiteral("ip"), arguments) == 0;
}

// Outside the private ranges, so that no allowance for the local network lets them through.
const QString kClientAddress = QStringLiteral("198.18.7.1");
const QString kApiAddress = QStringLiteral("198.18.7.3");
const QString kOldResolver = QStringLiteral("198.18.7.53");
const QString kNewResolver = QStringLiteral("198.18.7.54");

// The configuration request as the real client makes it: its host name is looked up first, so it
// needs the system's resolver. One datagram to the resolver in the resolv.conf file of now, and an
// answer within the limit, or the request fails as a lookup that timed out does.
class ResolvingApi : public test::FakeVpnApi {
 public:
  QCoro::Task<nlohmann::ordered_json> fetchVpnConfig(bool adsBlock, std::optional<QString> serverTag) override {
    const QHostAddress resolver = resolverNow();
    QUdpSocket socket;
    OneShot answered;
    QObject::connect(&socket, &QUdpSocket::readyRead, &answered, &OneShot::fire);
    QTimer::singleShot(1500, &answered, &OneShot::fire);
    socket.writeDatagram(QByteArray("lookup"), resolver, 53);
    co_await waitForShot(&answered);
    if (!socket.hasPendingDatagrams()) throw ApiException(lookupFailure());
    co_return co_await FakeVpnApi::fetchVpnConfig(adsBlock, std::move(serverTag));
  }
  QHostAddress resolverNow() const {
    QFile file(resolvConf);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QHostAddress(QString::fromLatin1(file.readAll()).section(u' ', 1).trimmed());
  }
  static QString lookupFailure() { return QStringLiteral("Host not found"); }
  QString resolvConf;
};

struct Session {
  explicit Session(bool autoConnect, const QString& resolvConf = {}) {
    test::runTask(settings.settings->setKillSwitch(true));
    test::runTask(settings.settings->setAutoConnect(autoConnect));
    api.resolvConf = resolvConf;
    NftKillSwitchBackend::Options options{{}, std::nullopt, {}};
    if (!resolvConf.isEmpty()) options.resolvConfFiles = {resolvConf};
    killSwitch = std::make_unique<KillSwitch>(*settings.settings, service,
                                              std::make_unique<NftKillSwitchBackend>(options), kApiAddress);
  }
  ResolvingApi api;
  test::FakeVpnEngine engine;
  test::TestSettings settings;
  VpnService service{api, *settings.settings, engine};
  std::unique_ptr<KillSwitch> killSwitch;
};

void waitFor(int ms) {
  if (ms > 0) QTest::qWait(ms);
}

}  // namespace

class TestKillSwitchRaces : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() {
    if (::geteuid() != 0) QSKIP("needs root: the test creates a network namespace and installs nftables rules in it");
    if (NftKillSwitchBackend::findNft().isEmpty())
      QSKIP("nft is not installed (scripts/install-deps installs nftables)");
    // From here on every child process lives in the test's own namespace.
    if (::unshare(CLONE_NEWNET) != 0)
      QSKIP(qPrintable(
          QStringLiteral("cannot create a network namespace: %1").arg(QString::fromLocal8Bit(std::strerror(errno)))));
    _inNamespace = true;
    const int resolverNs = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    QVERIFY(resolverNs >= 0);
    QVERIFY(ip({"link", "set", "lo", "up"}));
    QVERIFY(::unshare(CLONE_NEWNET) == 0);
    const int clientNs = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    QVERIFY(clientNs >= 0);
    QVERIFY(ip({"link", "set", "lo", "up"}));
    QVERIFY(ip({"link", "add", "ksr-client", "type", "veth", "peer", "name", "ksr-far"}));
    QVERIFY(ip({"link", "set", "ksr-far", "netns", QStringLiteral("/proc/%1/fd/%2").arg(::getpid()).arg(resolverNs)}));
    QVERIFY(ip({"addr", "add", kClientAddress + "/24", "dev", "ksr-client"}));
    QVERIFY(ip({"link", "set", "ksr-client", "up"}));
    // The far side: the API host and both resolvers, each answering every datagram on port 53.
    QVERIFY(::setns(resolverNs, CLONE_NEWNET) == 0);
    QVERIFY(ip({"addr", "add", kApiAddress + "/24", "dev", "ksr-far"}));
    QVERIFY(ip({"addr", "add", kOldResolver + "/24", "dev", "ksr-far"}));
    QVERIFY(ip({"addr", "add", kNewResolver + "/24", "dev", "ksr-far"}));
    QVERIFY(ip({"link", "set", "ksr-far", "up"}));
    // One socket per resolver address, so that each answer comes from the address asked.
    const bool bound =
        _oldResolver.bind(QHostAddress(kOldResolver), 53) && _newResolver.bind(QHostAddress(kNewResolver), 53);
    QVERIFY(::setns(clientNs, CLONE_NEWNET) == 0);
    ::close(resolverNs);
    ::close(clientNs);
    QVERIFY(bound);
    for (QUdpSocket* resolver : {&_oldResolver, &_newResolver}) {
      connect(resolver, &QUdpSocket::readyRead, this, [resolver] {
        while (resolver->hasPendingDatagrams()) {
          QHostAddress from;
          quint16 port = 0;
          QByteArray datagram(int(resolver->pendingDatagramSize()), '\0');
          resolver->readDatagram(datagram.data(), datagram.size(), &from, &port);
          resolver->writeDatagram(datagram, from, port);
        }
      });
    }
    QVERIFY(!tablePresent());
  }

  void cleanupTestCase() {
    if (!_inNamespace) return;
    _oldResolver.close();
    _newResolver.close();
    ip({"link", "delete", "ksr-client"});
  }

  // Blocked after a drop; the system's resolver changes meanwhile (another network). The first
  // press of connect succeeds: its request waits for the table that lets the new resolver through.
  void reconnectAfterTheResolverChanged() {
    QTemporaryDir folder;
    const QString resolvConf = folder.filePath(QStringLiteral("resolv.conf"));
    const auto useResolver = [&resolvConf](const QString& address) {
      QFile file(resolvConf);
      return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
             file.write(QStringLiteral("nameserver %1\n").arg(address).toLatin1()) > 0;
    };
    QVERIFY(useResolver(kOldResolver));
    Session s(false, resolvConf);
    test::runTask(s.service.connect());
    QCOMPARE(s.service.status().state, VpnConnectionState::connected);
    test::runTask(s.killSwitch->settle());
    QVERIFY(tablePresent());
    s.engine.engineStatus = engine_status::disconnected;
    test::runTask(s.service.syncWithNative());
    QVERIFY(s.killSwitch->blocking());

    QVERIFY(useResolver(kNewResolver));
    test::runTask(s.service.connect());
    QVERIFY2(!s.service.lastError(), qPrintable(s.service.lastError().value_or(QString())));
    QCOMPARE(s.service.status().state, VpnConnectionState::connected);
    QCOMPARE(s.api.calls.size(), 2);
    test::runTask(s.service.disconnect());
    test::runTask(s.killSwitch->settle());
    QVERIFY(!tablePresent());
  }

  void cleanup() {
    if (_inNamespace)
      runCommand(NftKillSwitchBackend::findNft(),
                 {"add table inet orvex_killswitch\ndelete table inet orvex_killswitch"});
  }

  void quitDuringAnEngage_data() {
    QTest::addColumn<int>("delayMs");
    for (const int delay : {0, 1, 2, 4, 8, 15, 30}) QTest::addRow("quit %d ms after the connect", delay) << delay;
  }

  // The session's first engage: nft is still running when the quit comes (or has just finished).
  void quitDuringAnEngage() {
    QFETCH(int, delayMs);
    {
      Session s(false);
      startWithoutWaiting(s.service.connect(), QStringLiteral("[test]"));
      waitFor(delayMs);
      s.killSwitch->liftBeforeQuit();
      QVERIFY(!s.killSwitch->engaged());
    }
    // Long enough for any nft left running to have applied its table.
    QTest::qWait(400);
    QVERIFY(!tablePresent());
  }

  void quitBeforeTheLeftoverCheckAnswers_data() {
    QTest::addColumn<int>("delayMs");
    QTest::addColumn<bool>("autoConnect");
    for (const int delay : {0, 2, 8})
      for (const bool autoConnect : {true, false})
        QTest::addRow("quit %d ms after start, auto-connect %s", delay, autoConnect ? "on" : "off")
            << delay << autoConnect;
  }

  // A table left by a crashed run: a quit before the check for it answered still removes it.
  void quitBeforeTheLeftoverCheckAnswers() {
    QFETCH(int, delayMs);
    QFETCH(bool, autoConnect);
    {
      Session crashed(false);
      test::runTask(crashed.service.connect());
      test::runTask(crashed.killSwitch->settle());
      QVERIFY(crashed.killSwitch->engaged());
      // Gone without a lift, as a crash would.
    }
    QVERIFY(tablePresent());
    {
      Session s(autoConnect);
      startWithoutWaiting(s.killSwitch->adoptLeftover(), QStringLiteral("[test]"));
      waitFor(delayMs);
      s.killSwitch->liftBeforeQuit();
    }
    QTest::qWait(400);
    QVERIFY(!tablePresent());
  }

 private:
  bool _inNamespace = false;
  QUdpSocket _oldResolver;
  QUdpSocket _newResolver;
};

QTEST_GUILESS_MAIN(TestKillSwitchRaces)
#include "tst_kill_switch_races.moc"

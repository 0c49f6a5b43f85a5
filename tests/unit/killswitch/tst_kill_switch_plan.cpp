// The block policies as plain data: the nftables table on Linux, the WFP filters on Windows.
#include <QtTest>

#ifndef _WIN32
#include "vpn/killswitch/kill_switch_nft_linux.h"
#endif
#include "vpn/killswitch/kill_switch_plan.h"

using namespace orvex;
using namespace orvex::killswitch;

namespace {

QList<QHostAddress> addresses(const QStringList& texts) {
  QList<QHostAddress> list;
  for (const QString& text : texts) list.append(QHostAddress(text));
  return list;
}

QStringList texts(const QList<QHostAddress>& list) {
  QStringList out;
  for (const QHostAddress& address : list) out.append(address.toString());
  return out;
}

QStringList chainLines(const QString& table, const QString& chain) {
  const qsizetype start = table.indexOf(QStringLiteral("chain ") + chain + QStringLiteral(" {"));
  if (start < 0) return {};
  const qsizetype end = table.indexOf(QStringLiteral("\n  }"), start);
  QStringList lines = table.mid(start, end - start).split(u'\n');
  lines.removeFirst();
  for (QString& line : lines) line = line.trimmed();
  lines.removeAll(QString());
  return lines;
}

QString describe(const WfpCondition& c) {
  switch (c.field) {
    case WfpField::loopbackFlag: return QStringLiteral("loopback");
    case WfpField::application: return QStringLiteral("app=") + c.path;
    case WfpField::localAddress: return QStringLiteral("local=") + c.address.toString();
    case WfpField::remoteAddress: return QStringLiteral("remote=") + c.address.toString();
    case WfpField::protocol: return QStringLiteral("proto=%1").arg(c.low);
    case WfpField::localPort:
      return c.low == c.high ? QStringLiteral("lport=%1").arg(c.low)
                             : QStringLiteral("lport=%1-%2").arg(c.low).arg(c.high);
    case WfpField::remotePort: return QStringLiteral("rport=%1").arg(c.low);
  }
  return {};
}

// One line per filter: "permit 14 app=C:\x\sing-box.exe" or "block 0".
QStringList describe(const QList<WfpFilter>& plan, WfpLayer layer) {
  QStringList out;
  for (const WfpFilter& filter : plan) {
    if (filter.layer != layer) continue;
    QStringList parts{filter.permit ? QStringLiteral("permit") : QStringLiteral("block"),
                      QString::number(filter.weight)};
    for (const WfpCondition& condition : filter.conditions) parts.append(describe(condition));
    out.append(parts.join(u' '));
  }
  return out;
}

}  // namespace

class TestKillSwitchPlan : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void usableAddresses_data() {
    QTest::addColumn<QStringList>("given");
    QTest::addColumn<QStringList>("kept");
    QTest::newRow("plain") << QStringList{"203.0.113.7", "2001:db8::5"} << QStringList{"203.0.113.7", "2001:db8::5"};
    QTest::newRow("loopback, any, multicast, broadcast go")
        << QStringList{"127.0.0.1", "::1", "0.0.0.0", "::", "224.0.0.251", "ff02::1", "255.255.255.255", "198.51.100.1"}
        << QStringList{"198.51.100.1"};
    QTest::newRow("IPv4 written as IPv6 becomes IPv4, duplicates go")
        << QStringList{"::ffff:203.0.113.7", "203.0.113.7"} << QStringList{"203.0.113.7"};
    QTest::newRow("scope dropped") << QStringList{"fe80::1%eth0", "fe80::1"} << QStringList{"fe80::1"};
  }
  void usableAddresses() {
    QFETCH(QStringList, given);
    QFETCH(QStringList, kept);
    QCOMPARE(texts(killswitch::usableAddresses(addresses(given))), kept);
  }

  void nameservers_data() {
    QTest::addColumn<QByteArray>("conf");
    QTest::addColumn<QStringList>("found");
    QTest::newRow("systemd stub is loopback") << QByteArray("nameserver 127.0.0.53\noptions edns0\n") << QStringList{};
    QTest::newRow("upstreams, comments, tabs")
        << QByteArray("# nameserver 9.9.9.9\nnameserver\t192.0.2.53\nsearch lan\nnameserver 2001:db8::53 \n")
        << QStringList{"192.0.2.53", "2001:db8::53"};
    QTest::newRow("garbage") << QByteArray("nameserver\nnameserver not-an-address\n\xff\xfe") << QStringList{};
  }
  void nameservers() {
    QFETCH(QByteArray, conf);
    QFETCH(QStringList, found);
    QCOMPARE(texts(nameserversIn(conf)), found);
  }

#ifndef _WIN32
  void netAdminFromProcStatus_data() {
    QTest::addColumn<QByteArray>("status");
    QTest::addColumn<bool>("netAdmin");
    QTest::newRow("root") << QByteArray("Name:\tx\nCapInh:\t0\nCapEff:\t000001ffffffffff\n") << true;
    QTest::newRow("only CAP_NET_ADMIN") << QByteArray("CapEff:\t0000000000001000\n") << true;
    QTest::newRow("CAP_NET_RAW only") << QByteArray("CapEff:\t0000000000002000\n") << false;
    QTest::newRow("plain user") << QByteArray("CapPrm:\t0000000000001000\nCapEff:\t0000000000000000\n") << false;
    QTest::newRow("no line") << QByteArray("Name:\tx\n") << false;
    QTest::newRow("unreadable") << QByteArray("CapEff:\tzz\n") << false;
  }
  void netAdminFromProcStatus() {
    QFETCH(QByteArray, status);
    QFETCH(bool, netAdmin);
    QCOMPARE(NftKillSwitchBackend::hasNetAdmin(status), netAdmin);
  }

  void nftTableByExceptions_data() {
    QTest::addColumn<QStringList>("api");
    QTest::addColumn<QStringList>("resolvers");
    QTest::addColumn<QStringList>("extraOutput");
    QTest::newRow("none") << QStringList{} << QStringList{} << QStringList{};
    QTest::newRow("API on both families")
        << QStringList{"203.0.113.7", "2001:db8::7", "198.51.100.2"} << QStringList{}
        << QStringList{"ip daddr { 203.0.113.7, 198.51.100.2 } accept", "ip6 daddr { 2001:db8::7 } accept"};
    QTest::newRow("resolvers only on port 53")
        << QStringList{} << QStringList{"192.0.2.53", "127.0.0.53"}
        << QStringList{"ip daddr { 192.0.2.53 } meta l4proto { tcp, udp } th dport 53 accept"};
  }
  void nftTableByExceptions() {
    QFETCH(QStringList, api);
    QFETCH(QStringList, resolvers);
    QFETCH(QStringList, extraOutput);
    const QString table = nftTable({addresses(api), addresses(resolvers)}, QStringLiteral("orvex-tun"), 0x4f52);
    QVERIFY(table.startsWith(QStringLiteral("table inet orvex_killswitch {")));
    const QStringList fixedHead{
        "type filter hook output priority filter; policy drop;",
        "oifname \"lo\" accept",
        "oifname \"orvex-tun\" accept",
        "meta mark 0x00004f52 accept",
        "udp sport 68 udp dport 67 accept",
        "udp sport 546 udp dport 547 accept",
        "icmpv6 type { nd-router-solicit, nd-router-advert, nd-neighbor-solicit, nd-neighbor-advert, nd-redirect } "
        "accept",
    };
    const QStringList fixedTail{"meta l4proto tcp reject with tcp reset", "reject with icmpx type admin-prohibited"};
    QCOMPARE(chainLines(table, QStringLiteral("output")), fixedHead + extraOutput + fixedTail);
    // Inbound: only what the exceptions' own traffic needs back; nothing new from outside.
    const QStringList input = chainLines(table, QStringLiteral("input"));
    QCOMPARE(input.first(), QStringLiteral("type filter hook input priority filter; policy drop;"));
    QVERIFY(input.contains(QStringLiteral("ct state established,related accept")));
    QVERIFY(input.contains(QStringLiteral("iifname \"orvex-tun\" accept")));
    for (const QString& line : input) QVERIFY2(!line.contains(QStringLiteral("daddr")), qPrintable(line));
  }

  void interfaceNameCannotEscapeItsQuotes() {
    const QString table = nftTable({}, QStringLiteral("tun\" accept\nchain x { }\" ;"), kEngineMark);
    QVERIFY(table.contains(QStringLiteral("oifname \"tunacceptchainx\" accept")));
    QCOMPARE(table.count(QStringLiteral("chain ")), 2);
  }

  void nftCommandsAreArgumentLists() {
    const EngineCommand engage = nftEngageCommand({addresses({"203.0.113.7"}), {}}, QStringLiteral("orvex-tun"), 1);
    QCOMPARE(engage.program, QStringLiteral("nft"));
    QCOMPARE(engage.arguments.size(), 1);
    // One transaction: empty our old table (created if absent), then define the new one.
    QVERIFY(engage.arguments[0].startsWith(QStringLiteral(
        "add table inet orvex_killswitch\ndelete table inet orvex_killswitch\ntable inet orvex_killswitch {")));
    QCOMPARE(nftLiftCommand().arguments,
             QStringList{QStringLiteral("add table inet orvex_killswitch\ndelete table inet orvex_killswitch")});
    QCOMPARE(nftProbeCommand().arguments, (QStringList{"list", "table", "inet", "orvex_killswitch"}));
  }
#endif

  void wfpPlanPerLayer_data() {
    QTest::addColumn<int>("layer");
    QTest::addColumn<QStringList>("filters");
    const QString app = QStringLiteral("app=C:\\Program Files\\OrvexProxy\\sing-box.exe");
    QTest::newRow("connect v4") << int(WfpLayer::connectV4)
                                << QStringList{"block 0",
                                               "permit 15 loopback",
                                               "permit 14 " + app,
                                               "permit 13 local=172.19.0.1",
                                               "permit 12 proto=17 lport=68 rport=67",
                                               "permit 11 remote=203.0.113.7",
                                               "permit 11 remote=192.0.2.53 rport=53"};
    QTest::newRow("connect v6") << int(WfpLayer::connectV6)
                                << QStringList{"block 0",
                                               "permit 15 loopback",
                                               "permit 14 " + app,
                                               "permit 12 proto=17 lport=546 rport=547",
                                               "permit 12 proto=58 lport=133-137",
                                               "permit 11 remote=2001:db8::7"};
    QTest::newRow("accept v4: no API or DNS permits inbound")
        << int(WfpLayer::acceptV4)
        << QStringList{"block 0", "permit 15 loopback", "permit 14 " + app, "permit 13 local=172.19.0.1",
                       "permit 12 proto=17 lport=68 rport=67"};
    QTest::newRow("accept v6") << int(WfpLayer::acceptV6)
                               << QStringList{"block 0", "permit 15 loopback", "permit 14 " + app,
                                              "permit 12 proto=17 lport=546 rport=547",
                                              "permit 12 proto=58 lport=133-137"};
  }
  void wfpPlanPerLayer() {
    QFETCH(int, layer);
    QFETCH(QStringList, filters);
    const Exceptions exceptions{addresses({"203.0.113.7", "2001:db8::7", "127.0.0.1"}), addresses({"192.0.2.53"})};
    const QList<WfpFilter> plan = wfpPlan(exceptions, QStringLiteral("C:\\Program Files\\OrvexProxy\\sing-box.exe"),
                                          QHostAddress(QStringLiteral("172.19.0.1")));
    QCOMPARE(describe(plan, WfpLayer(layer)), filters);
  }

  void wfpPlanWithoutEnginePathPermitsNoApplication() {
    const QList<WfpFilter> plan = wfpPlan({}, QString(), QHostAddress(QStringLiteral("172.19.0.1")));
    for (const WfpFilter& filter : plan)
      for (const WfpCondition& condition : filter.conditions) QVERIFY(condition.field != WfpField::application);
    // Four blocks, one per layer, each named for its layer.
    QStringList blocks;
    for (const WfpFilter& filter : plan)
      if (!filter.permit) blocks.append(filter.name);
    QCOMPARE(blocks, (QStringList{"block connect-v4", "block connect-v6", "block accept-v4", "block accept-v6"}));
  }
};

QTEST_GUILESS_MAIN(TestKillSwitchPlan)
#include "tst_kill_switch_plan.moc"

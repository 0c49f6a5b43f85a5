// The block policies as plain data: the nftables table on Linux, the WFP filters on Windows.
#include <QtTest>

#ifndef _WIN32
#include "support/await.h"
#include "vpn/killswitch/kill_switch_nft_linux.h"
#endif
#include "vpn/killswitch/kill_switch_plan.h"

using namespace orvex;
using namespace orvex::killswitch;
// Registers BlockOwner with Qt's metatype system, so that the ownerRecordRoundTrip rows can hold
// it in a column and QFETCH can take it out. The macro specialises a template, so it stands
// outside every namespace and names the type in full.
Q_DECLARE_METATYPE(orvex::killswitch::BlockOwner)

namespace {

// Order and duplicates are kept, since both matter to the tests. A text that is no address becomes
// a null QHostAddress and is not dropped, so a typing error in a row reaches the code under test.
QList<QHostAddress> addresses(const QStringList& texts) {
  QList<QHostAddress> list;
  for (const QString& text : texts) list.append(QHostAddress(text));
  return list;
}

// Turns results back into text, so that a failed comparison prints readable addresses. An IPv6
// scope shows up as "%eth0" in the text, which is how a scope that was not dropped would be
// noticed.
QStringList texts(const QList<QHostAddress>& list) {
  QStringList out;
  for (const QHostAddress& address : list) out.append(address.toString());
  return out;
}

#ifndef _WIN32
QStringList chainLines(const QString& table, const QString& chain) {
  const qsizetype start = table.indexOf(QStringLiteral("chain ") + chain + QStringLiteral(" {"));
  if (start < 0) return {};
  const qsizetype end = table.indexOf(QStringLiteral("\n  }"), start);
  QStringList lines = table.mid(start, end - start).split(u'\n');
  // The first line is the "chain output {" header; without it the list starts at the hook and
  // policy line.
  lines.removeFirst();
  for (QString& line : lines) line = line.trimmed();
  // Runs after the trimming, so that lines made of spaces alone count as empty and go too.
  lines.removeAll(QString());
  return lines;
}
#endif

// Gives one condition as short text, reading only the members that its field uses. The WFP rows
// can then be written, and compared, as plain strings.
QString describe(const WfpCondition& c) {
  const QString address =
      c.address.toString() + (c.prefixLength < 0 ? QString() : u'/' + QString::number(c.prefixLength));
  switch (c.field) {
    case WfpField::loopbackFlag: return QStringLiteral("loopback");
    case WfpField::application: return QStringLiteral("app=") + c.path;
    case WfpField::localAddress: return QStringLiteral("local=") + address;
    case WfpField::remoteAddress: return QStringLiteral("remote=") + address;
    case WfpField::sourceAddress: return QStringLiteral("src=") + address;
    case WfpField::destinationAddress: return QStringLiteral("dst=") + address;
    case WfpField::localInterface: return QStringLiteral("if=%1").arg(c.luid);
    case WfpField::forwardInterface: return QStringLiteral("out=%1").arg(c.luid);
    case WfpField::protocol: return QStringLiteral("proto=%1").arg(c.low);
    // Equal ends print as one number, "lport=68", and a real range as "lport=133-137". With
    // proto=58 these are ICMPv6 types, because WFP carries the ICMP type in the local port's
    // place.
    case WfpField::localPort:
      return c.low == c.high ? QStringLiteral("lport=%1").arg(c.low)
                             : QStringLiteral("lport=%1-%2").arg(c.low).arg(c.high);
    case WfpField::remotePort: return QStringLiteral("rport=%1").arg(c.low);
    case WfpField::user: return QStringLiteral("user=") + c.sddl;
  }
  return {};
}

// One line per filter: "permit 14 app=C:\x\sing-box.exe" or "block 0".
QStringList describe(const QList<WfpFilter>& plan, WfpLayer layer) {
  // Filters and their conditions keep the plan's order, so a row that compares this list also
  // fixes that order. A filter without conditions leaves just the action and the weight, as in
  // "block 0".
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

// Checks the text and data that the planning functions return, without loading a rule into the
// system. Qt Test calls each "_data" slot first to fill a table, then the slot of the same name
// once for every row. The nft tests are left out on Windows, while the WFP plan is plain data and
// is checked on both platforms. One Linux test starts a real child process and is skipped where
// the capability it needs is absent.
class TestKillSwitchPlan : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void usableAddresses_data() {
    QTest::addColumn<QStringList>("given");
    QTest::addColumn<QStringList>("kept");
    QTest::newRow("plain") << QStringList{"203.0.113.7", "2001:db8::5"} << QStringList{"203.0.113.7", "2001:db8::5"};
    // Eight addresses go in and one comes out: none of the other seven names a single remote host
    // that an exception could be opened for.
    QTest::newRow("loopback, any, multicast, broadcast go")
        << QStringList{"127.0.0.1", "::1", "0.0.0.0", "::", "224.0.0.251", "ff02::1", "255.255.255.255", "198.51.100.1"}
        << QStringList{"198.51.100.1"};
    QTest::newRow("IPv4 written as IPv6 becomes IPv4, duplicates go")
        << QStringList{"::ffff:203.0.113.7", "203.0.113.7"} << QStringList{"203.0.113.7"};
    // Once the scope is cut off, both entries are fe80::1, so a single one is left.
    QTest::newRow("scope dropped") << QStringList{"fe80::1%eth0", "fe80::1"} << QStringList{"fe80::1"};
  }
  void usableAddresses() {
    QFETCH(QStringList, given);
    QFETCH(QStringList, kept);
    // The namespace is written out because this slot has the same name as the function under test
    // and would hide it inside the class.
    QCOMPARE(texts(killswitch::usableAddresses(addresses(given))), kept);
  }

  void nameservers_data() {
    QTest::addColumn<QByteArray>("conf");
    QTest::addColumn<QStringList>("found");
    QTest::newRow("systemd stub is loopback") << QByteArray("nameserver 127.0.0.53\noptions edns0\n") << QStringList{};
    QTest::newRow("upstreams, comments, tabs")
        << QByteArray("# nameserver 9.9.9.9\nnameserver\t192.0.2.53\nsearch lan\nnameserver 2001:db8::53 \n")
        << QStringList{"192.0.2.53", "2001:db8::53"};
    // A keyword without a value, a value that is no address and bytes that are not valid UTF-8
    // must each add nothing, not even a null address.
    QTest::newRow("garbage") << QByteArray("nameserver\nnameserver not-an-address\n\xff\xfe") << QStringList{};
  }
  void nameservers() {
    QFETCH(QByteArray, conf);
    QFETCH(QStringList, found);
    QCOMPARE(texts(nameserversIn(conf)), found);
  }

#ifndef _WIN32
  // Whether nft, started by the client, holds CAP_NET_ADMIN: only ambient capabilities survive the
  // exec of a program without file capabilities, so the client's effective set alone says nothing.
  void nftGetsNetAdminFromProcStatus_data() {
    QTest::addColumn<QByteArray>("status");
    QTest::addColumn<bool>("netAdmin");
    // CAP_NET_ADMIN is capability number 12, so its bit in these hexadecimal masks is 0x1000. This
    // bounding set has bits 0 to 40 set and therefore contains it; a mask ending in "efff" has
    // that one bit cleared.
    const QByteArray fullBounding = "CapBnd:\t000001ffffffffff\n";
    const QByteArray user = "Uid:\t1000\t1000\t1000\t1000\n";
    // For uid 0 the kernel fills the new program's permitted set from the bounding set at exec, so
    // root needs no ambient capability.
    QTest::newRow("root (sudo, pkexec)")
        << QByteArray(
               "Name:\tx\nUid:\t0\t0\t0\t0\nCapInh:\t0\nCapPrm:\t000001ffffffffff\nCapEff:\t000001ffffffffff\n") +
               fullBounding
        << true;
    // Bit 12 is missing from the bounding set, so not even root gets it back when nft is started.
    QTest::newRow("root without it in the bounding set")
        << QByteArray(
               "Uid:\t0\t0\t0\t0\nCapPrm:\t000001ffffffefff\nCapEff:\t000001ffffffefff\nCapBnd:\t000001ffffffefff\n")
        << false;
    // The ambient set is still empty here, yet the answer is true: a capability that is permitted
    // and in the bounding set can be made inheritable and then ambient before the exec.
    QTest::newRow("file capability +ep, raised for the child")
        << user + "CapInh:\t0000000000000000\nCapPrm:\t0000000000001000\nCapEff:\t0000000000001000\n" + fullBounding +
               "CapAmb:\t0000000000000000\n"
        << true;
    // The permitted set decides, not the effective one, since a process may raise what it is
    // permitted at any time.
    QTest::newRow("permitted but not effective")
        << user + "CapInh:\t0000000000000000\nCapPrm:\t0000000000001000\nCapEff:\t0000000000000000\n" + fullBounding
        << true;
    // Ambient needs the capability to be both permitted and inheritable. Adding it to the
    // inheritable set requires it in the bounding set, so here the client holds it but cannot pass
    // it on.
    QTest::newRow("effective, but neither inheritable nor in the bounding set")
        << user +
               "CapInh:\t0000000000000000\nCapPrm:\t0000000000001000\nCapEff:\t0000000000001000\n"
               "CapBnd:\t000001ffffffefff\n"
        << false;
    // The bit is already inheritable, so nothing has to be added to that set and the empty
    // bounding set does not stand in the way.
    QTest::newRow("effective and inheritable, bounding set dropped")
        << user +
               "CapInh:\t0000000000001000\nCapPrm:\t0000000000001000\nCapEff:\t0000000000001000\n"
               "CapBnd:\t0000000000000000\n"
        << true;
    QTest::newRow("ambient from a service unit")
        << user + "CapInh:\t0000000000001000\nCapPrm:\t0000000000001000\nCapEff:\t0000000000001000\n" + fullBounding +
               "CapAmb:\t0000000000001000\n"
        << true;
    // 0x2000 is bit 13, the neighbour of the wanted bit; this row catches a test that is off by
    // one or that accepts any capability.
    QTest::newRow("CAP_NET_RAW only") << user + "CapPrm:\t0000000000002000\nCapEff:\t0000000000002000\n" + fullBounding
                                      << false;
    QTest::newRow("plain user") << user + "CapInh:\t0\nCapPrm:\t0\nCapEff:\t0\n" + fullBounding << false;
    // The permitted bit is set, but without a uid the root and ordinary cases cannot be told
    // apart, and the answer falls to false.
    QTest::newRow("no uid line") << QByteArray("CapPrm:\t0000000000001000\nCapEff:\t0000000000001000\n") + fullBounding
                                 << false;
    // "zz" is not hexadecimal. A mask that cannot be read counts as not having the capability.
    QTest::newRow("unreadable") << user + "CapPrm:\tzz\nCapEff:\tzz\n" + fullBounding << false;
  }
  void nftGetsNetAdminFromProcStatus() {
    QFETCH(QByteArray, status);
    QFETCH(bool, netAdmin);
    QCOMPARE(NftKillSwitchBackend::nftGetsNetAdmin(status), netAdmin);
  }

  // A real child started the way nft is: CAP_NET_ADMIN is in its ambient set, so it keeps it over
  // the exec of a program without file capabilities.
  void nftChildHasNetAdminInItsAmbientSet() {
    QFile own(QStringLiteral("/proc/self/status"));
    QVERIFY(own.open(QIODevice::ReadOnly));
    const QByteArray ownStatus = own.readAll();
    // The function under test judges this process first. Where it says no, there is nothing to
    // pass on and the rest would prove nothing, so the test is skipped and does not fail.
    if (!NftKillSwitchBackend::nftGetsNetAdmin(ownStatus)) QSKIP("this test process has no CAP_NET_ADMIN to hand on");
    const auto runner = NftKillSwitchBackend::nftRunner();
    // /proc/self names whichever process opens it, so cat prints its own status: the state after
    // the exec, which is what nft would have.
    const CommandResult result =
        test::runTask(runner->run({QStringLiteral("cat"), {QStringLiteral("/proc/self/status")}}));
    QVERIFY(result.succeeded());
    QByteArray ambient;
    // "CapAmb:" is seven characters long; what follows is a tab and the mask, and trimming removes
    // the tab.
    for (const QByteArray& line : result.standardOutput.split('\n'))
      if (line.startsWith("CapAmb:")) ambient = line.mid(7).trimmed();
    bool ok = false;
    // The mask is read as base 16 and bit 12 is moved to the lowest place: 0000000000001000 gives
    // 0x1000, and shifted by 12 that is 1. The conversion also sets ok, so ok can be checked only
    // after this line.
    QVERIFY2((ambient.toULongLong(&ok, 16) >> 12) & 1u, result.standardOutput.constData());
    QVERIFY(ok);
  }

  // The last column holds just the rules that the exceptions add. The test puts them between a
  // fixed head and a fixed tail, and its own values supply port 8443 and client uid 1000.
  void nftOutputByExceptions_data() {
    QTest::addColumn<QStringList>("api");
    QTest::addColumn<QStringList>("resolvers");
    QTest::addColumn<QList<quint32>>("resolverUids");
    QTest::addColumn<QString>("cgroup");
    QTest::addColumn<QStringList>("exceptionLines");
    QTest::newRow("none") << QStringList{} << QStringList{} << QList<quint32>{} << QString() << QStringList{};
    QTest::newRow("API on both families: its port, the client's own sockets")
        << QStringList{"203.0.113.7", "2001:db8::7", "198.51.100.2"} << QStringList{} << QList<quint32>{} << QString()
        << QStringList{"ip daddr { 203.0.113.7, 198.51.100.2 } tcp dport 8443 meta skuid 1000 accept",
                       "ip6 daddr { 2001:db8::7 } tcp dport 8443 meta skuid 1000 accept"};
    QTest::newRow("resolvers only on port 53, only for the client")
        << QStringList{} << QStringList{"192.0.2.53", "127.0.0.53"} << QList<quint32>{} << QString()
        << QStringList{"ip daddr { 192.0.2.53 } meta l4proto { tcp, udp } th dport 53 meta skuid 1000 accept"};
    // The client keeps a rule of its own and the resolver's users get a second one. Uid 101 is
    // given twice but appears once in the set.
    QTest::newRow("and for the local resolver that forwards the client's lookups")
        << QStringList{} << QStringList{"192.0.2.53"} << QList<quint32>{101, 102, 101} << QString()
        << QStringList{"ip daddr { 192.0.2.53 } meta l4proto { tcp, udp } th dport 53 meta skuid 1000 accept",
                       "ip daddr { 192.0.2.53 } meta l4proto { tcp, udp } th dport 53 meta skuid { 101, 102 } accept"};
    QTest::newRow("the client's cgroup narrows both to its own process tree")
        << QStringList{"203.0.113.7"} << QStringList{"192.0.2.53"} << QList<quint32>{}
        << QStringLiteral("/user.slice/user-1000.slice/user@1000.service/app.slice/app-orvexproxy-42.scope")
        << QStringList{
               "ip daddr { 203.0.113.7 } tcp dport 8443 meta skuid 1000 socket cgroupv2 level 5 "
               "\"user.slice/user-1000.slice/user@1000.service/app.slice/app-orvexproxy-42.scope\" accept",
               "ip daddr { 192.0.2.53 } meta l4proto { tcp, udp } th dport 53 meta skuid 1000 socket cgroupv2 "
               "level 5 \"user.slice/user-1000.slice/user@1000.service/app.slice/app-orvexproxy-42.scope\" "
               "accept"};
    // The quote and the line break would end the quoted path and start rules of their own. The
    // whole cgroup match is dropped, not repaired, and the rule falls back to the uid alone.
    QTest::newRow("a cgroup that could bend the rule is left out")
        << QStringList{"203.0.113.7"} << QStringList{} << QList<quint32>{}
        << QStringLiteral("/user.slice/x\" accept\nchain y {")
        << QStringList{"ip daddr { 203.0.113.7 } tcp dport 8443 meta skuid 1000 accept"};
  }
  // Builds a table with every owner field set except the owner record, and compares the output and
  // input chains line by line. An added, missing or moved rule fails the test.
  void nftOutputByExceptions() {
    QFETCH(QStringList, api);
    QFETCH(QStringList, resolvers);
    QFETCH(QList<quint32>, resolverUids);
    QFETCH(QString, cgroup);
    QFETCH(QStringList, exceptionLines);
    NftOwners owners;
    owners.tunIndex = 17;
    owners.clientUid = 1000;
    owners.clientCgroup = cgroup;
    owners.engineUid = 0;
    owners.engineMark = 0x4f001234;
    owners.resolverUids = resolverUids;
    // One link per family. These prefixes come first in the local sets below, followed by the
    // link-scope ranges, which are there even without any link.
    owners.onLink = {{QHostAddress("192.168.1.0"), 24}, {QHostAddress("2001:db8:5::"), 64}};
    const QString table = nftTable({addresses(api), 8443, addresses(resolvers)}, owners);
    QVERIFY(table.startsWith(QStringLiteral("table inet orvex_killswitch {")));
    const QString lan4 = QStringLiteral("{ 192.168.1.0/24, 169.254.0.0/16, 224.0.0.0/24 }");
    const QString lan6 = QStringLiteral("{ 2001:db8:5::/64, fe80::/10, ff02::/16 }");
    // nft reads a chain from the top and stops at the first rule that accepts or rejects, so the
    // order is part of the policy. These rules hold whatever the exceptions are, and stand before
    // every reject.
    const QStringList fixedHead{
        "type filter hook output priority filter; policy drop;",
        "oifname \"lo\" accept",
        // The device sing-box created, by its index: a name can be taken by anyone.
        "oif 17 accept",
        // A mark alone is not sing-box: any program with CAP_NET_ADMIN can set one.
        "meta mark 0x4f001234 meta skuid 0 accept",
        "ip daddr 255.255.255.255 udp sport 68 udp dport 67 accept",
        "ip6 daddr ff02::1:2 udp sport 546 udp dport 547 accept",
        "icmpv6 type { nd-router-solicit, nd-neighbor-solicit, nd-neighbor-advert } ip6 hoplimit 255 ip6 daddr " +
            lan6 + " accept",
    };
    const QStringList fixedTail{"meta l4proto { tcp, udp } th dport 53 reject", "ip daddr " + lan4 + " accept",
                                "ip6 daddr " + lan6 + " accept", "meta l4proto tcp reject with tcp reset",
                                "reject with icmpx type admin-prohibited"};
    QCOMPARE(chainLines(table, QStringLiteral("output")), fixedHead + exceptionLines + fixedTail);
    // Inbound: only what the exceptions' own traffic needs back, and the machine's own links.
    QCOMPARE(chainLines(table, QStringLiteral("input")),
             (QStringList{"type filter hook input priority filter; policy drop;", "iifname \"lo\" accept",
                          "iif 17 accept", "ct state established,related accept", "udp sport 67 udp dport 68 accept",
                          "udp sport 547 udp dport 546 accept",
                          "icmpv6 type { nd-router-advert, nd-neighbor-solicit, nd-neighbor-advert, nd-redirect } ip6 "
                          "hoplimit 255 accept",
                          "ip saddr " + lan4 + " accept", "ip6 saddr " + lan6 + " accept"}));
    // No name is matched anywhere, nor a private range that is not on a link of this machine.
    QVERIFY(!table.contains(QStringLiteral("ifname \"orvex")));
    // The nft table names the prefixes that are really on a link, where the WFP plan further down
    // permits the whole private ranges.
    QVERIFY(!table.contains(QStringLiteral("10.0.0.0/8")));
    QVERIFY(!table.contains(QStringLiteral("fc00::/7")));
  }

  // Before sing-box created its device there is no tunnel to let through; with no link but
  // loopback the local network is the link scope alone. Containers, virtual machines and hotspot
  // clients routed through the machine: through the tunnel or within its links, nothing else.
  void nftForwardChain_data() {
    QTest::addColumn<int>("tunIndex");
    QTest::addColumn<QStringList>("tunnelLines");
    QTest::newRow("tunnel up") << 9 << QStringList{"iif 9 accept", "oif 9 accept"};
    // Index 0 stands for no device. The two tunnel rules must then be absent, not written with a
    // zero in them.
    QTest::newRow("no tunnel yet") << 0 << QStringList{};
  }
  void nftForwardChain() {
    QFETCH(int, tunIndex);
    QFETCH(QStringList, tunnelLines);
    NftOwners owners;
    owners.tunIndex = tunIndex;
    owners.engineMark = 0x4f000001;
    // An API address and a resolver are given on purpose: neither shows up in the expected chain,
    // because the exceptions belong to the client and not to machines routed through this one.
    const QString table = nftTable({addresses({"203.0.113.7"}), 443, addresses({"192.0.2.53"})}, owners);
    const QString lan4 = QStringLiteral("{ 169.254.0.0/16, 224.0.0.0/24 }");
    const QString lan6 = QStringLiteral("{ fe80::/10, ff02::/16 }");
    const QStringList expected =
        QStringList{"type filter hook forward priority filter; policy drop;"} + tunnelLines +
        QStringList{"ip saddr " + lan4 + " ip daddr " + lan4 + " accept",
                    "ip6 saddr " + lan6 + " ip6 daddr " + lan6 + " accept", "meta l4proto tcp reject with tcp reset",
                    "reject with icmpx type admin-prohibited"};
    QCOMPARE(chainLines(table, QStringLiteral("forward")), expected);
    // Searches the whole table, the output chain included. The space after "oif" matters: it finds
    // "oif 9" but not the loopback rule's "oifname".
    QCOMPARE(table.contains(QStringLiteral("oif ")), tunIndex > 0);
  }

  // A resolver's answer decides how many API addresses there are: at most 16 are opened.
  void apiAddressesAreCapped() {
    QStringList many;
    for (int i = 1; i <= 1002; ++i) many.append(QStringLiteral("198.18.%1.%2").arg(i / 250).arg(i % 250 + 1));
    const QString table = nftTable({addresses(many), 443, {}}, NftOwners{});
    // The API rule is the one with port 443. If there were none, value(0) returns an empty string
    // and the count below fails cleanly.
    const QString line = chainLines(table, QStringLiteral("output")).filter(QStringLiteral("tcp dport 443")).value(0);
    QCOMPARE(line.count(QStringLiteral("198.18.")), kMaxApiAddresses);
    QVERIFY(line.contains(QStringLiteral("198.18.0.2,")));
    // This is the address for i = 999, far beyond the cap.
    QVERIFY(!table.contains(QStringLiteral("198.18.3.250")));
  }

  void onLinkPrefixesOfInterfaceAddresses_data() {
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QStringList>("prefixes");
    QTest::newRow("host part cleared") << QStringList{"192.168.1.23/24", "10.252.0.1/30", "2001:db8:1:2:3::9/64",
                                                      "fe80::1%eth0/64"}
                                       << QStringList{"192.168.1.0/24", "10.252.0.0/30", "2001:db8:1:2::/64",
                                                      "fe80::/64"};
    // These lengths end inside a byte. /19 keeps the top three bits of the third byte, so 77
    // becomes 64. /61 clears the last three bits of the fourth group, so ef12 becomes ef10.
    QTest::newRow("odd lengths") << QStringList{"172.16.77.200/19", "2001:db8:abcd:ef12::1/61"}
                                 << QStringList{"172.16.64.0/19", "2001:db8:abcd:ef10::/61"};
    QTest::newRow("loopback, unspecified, no prefix and duplicates go")
        << QStringList{"127.0.0.1/8",    "::1/128",        "0.0.0.0/0",     "198.51.100.7/0",
                       "192.168.1.2/24", "192.168.1.3/24", "203.0.113.9/33"}
        << QStringList{"192.168.1.0/24"};
    QTest::newRow("a single address is a prefix of its own")
        << QStringList{"203.0.113.1/32"} << QStringList{"203.0.113.1/32"};
  }
  void onLinkPrefixesOfInterfaceAddresses() {
    QFETCH(QStringList, entries);
    QFETCH(QStringList, prefixes);
    QList<LinkPrefix> given;
    // Each entry is cut at the slash: the part before it, scope included, is the address, and the
    // part after it the length.
    for (const QString& entry : entries)
      given.append({QHostAddress(entry.section(u'/', 0, 0)), entry.section(u'/', 1).toInt()});
    QStringList found;
    for (const LinkPrefix& prefix : onLinkPrefixes(given)) found.append(prefix.toString());
    QCOMPARE(found, prefixes);
  }

  void cgroupOfAProcess_data() {
    QTest::addColumn<QByteArray>("procCgroup");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("nftPath");
    // In /proc/PID/cgroup the unified hierarchy is the line that begins with "0::". The path is
    // read with its leading slash, and nftCgroupPath takes the slash off.
    QTest::newRow("unified") << QByteArray("0::/user.slice/user-1000.slice/session-2.scope\n")
                             << QStringLiteral("/user.slice/user-1000.slice/session-2.scope")
                             << QStringLiteral("user.slice/user-1000.slice/session-2.scope");
    // The unified line is there but names the root. As a match that would narrow nothing, so it
    // gives an empty path, the same as having no unified line.
    QTest::newRow("hybrid at the root") << QByteArray("12:pids:/\n4:memory:/x\n0::/\n") << QString() << QString();
    QTest::newRow("v1 only") << QByteArray("4:memory:/x\n1:name=systemd:/user.slice\n") << QString() << QString();
    // The path is read unchanged, backslash and all, but it is not turned into an nft path. An
    // empty nft path means that the rule is written without a cgroup match.
    QTest::newRow("systemd's escapes") << QByteArray("0::/app.slice/app-a\\x2db.scope\n")
                                       << QStringLiteral("/app.slice/app-a\\x2db.scope") << QString();
    // A ".." part could name a cgroup other than the one it seems to, so this path is refused for
    // nft too.
    QTest::newRow("a dot-dot part") << QByteArray("0::/user.slice/../system.slice\n")
                                    << QStringLiteral("/user.slice/../system.slice") << QString();
  }
  void cgroupOfAProcess() {
    QFETCH(QByteArray, procCgroup);
    QFETCH(QString, path);
    QFETCH(QString, nftPath);
    // The expected path of the first step is the input of the second, so each row checks reading
    // and conversion separately.
    QCOMPARE(cgroupV2PathIn(procCgroup), path);
    QCOMPARE(nftCgroupPath(path), nftPath);
  }

  // Only a loopback name server means that a local daemon forwards the client's lookups; a plain
  // resolv.conf never widens the DNS exception to another user.
  void localResolverUsersOnlyForALoopbackNameServer() {
    QCOMPARE(NftKillSwitchBackend::localResolverUids("nameserver 192.0.2.53\nnameserver 2001:db8::53\n"),
             QList<quint32>{});
    QCOMPARE(NftKillSwitchBackend::localResolverUids("# nameserver 127.0.0.53\n"), QList<quint32>{});
    // The uids depend on the machine that runs the test, so an empty list passes as well. What
    // must hold everywhere is that root is not among them: uid 0 in the DNS exception would open
    // port 53 to every program running as root.
    for (const quint32 uid : NftKillSwitchBackend::localResolverUids("nameserver 127.0.0.53\n")) QVERIFY(uid != 0);
  }

  void nftCommandsAreArgumentLists() {
    const EngineCommand engage = nftEngageCommand({addresses({"203.0.113.7"}), 443, {}}, NftOwners{});
    QCOMPARE(engage.program, QStringLiteral("nft"));
    // The whole script is one argument, line breaks included, so nft receives it unsplit.
    QCOMPARE(engage.arguments.size(), 1);
    // One transaction: empty our old table (created if absent), then define the new one.
    QVERIFY(engage.arguments[0].startsWith(QStringLiteral(
        "add table inet orvex_killswitch\ndelete table inet orvex_killswitch\ntable inet orvex_killswitch {")));
    // Deleting a table that does not exist is an error in nft. Adding it first lets the lift
    // succeed when no block is in place, and lets it be repeated.
    QCOMPARE(nftLiftCommand().arguments,
             QStringList{QStringLiteral("add table inet orvex_killswitch\ndelete table inet orvex_killswitch")});
    // The probe only lists the table and changes nothing.
    QCOMPARE(nftProbeCommand().arguments, (QStringList{"list", "table", "inet", "orvex_killswitch"}));
  }

  // The owner record rides in the table's comment, and is read back from nft's listing.
  void nftTableCarriesTheOwnerRecord() {
    NftOwners owners;
    owners.clientUid = 1000;
    owners.engineMark = 1;
    owners.ownerRecord =
        QStringLiteral("orvexproxy owner=1 pid=77 start=123 uid=1000 id=0123456789abcdef0123456789abcdef");
    const QString table = nftTable({}, owners);
    QVERIFY(table.startsWith(QStringLiteral("table inet orvex_killswitch {\n  comment \"") + owners.ownerRecord +
                             QStringLiteral("\"\n  chain output {")));
    // Quotes or braces in a record cannot leave the comment.
    owners.ownerRecord = QStringLiteral("x\" ; delete table inet filter ; \"");
    QVERIFY(nftTable({}, owners).contains(QStringLiteral("comment \"x  delete table inet filter  \"")));
    // An empty record gives no comment line at all, not an empty comment.
    QVERIFY(!nftTable({}, NftOwners{}).contains(QStringLiteral("comment")));
  }

  void nftListingComment_data() {
    QTest::addColumn<QByteArray>("listing");
    QTest::addColumn<QString>("comment");
    // nft indents its listing with tabs, unlike the text nftTable writes. Two comments are
    // present, and only the one directly in the table counts.
    QTest::newRow("ours") << QByteArray(
                                 "table inet orvex_killswitch {\n\tcomment \"orvexproxy owner=1 pid=7\"\n"
                                 "\tchain output {\n\t\tcomment \"a rule's\"\n\t}\n}\n")
                          << "orvexproxy owner=1 pid=7";
    QTest::newRow("emptied table") << QByteArray("table inet orvex_killswitch {\n}\n") << QString();
    // A comment deeper down, inside a chain, must not pass for the table's own, even when it
    // begins with the client's word.
    QTest::newRow("only a chain's comment")
        << QByteArray("table inet orvex_killswitch {\n\tchain output {\n\t\tcomment \"orvexproxy\"\n\t}\n}\n")
        << QString();
    QTest::newRow("nothing listed") << QByteArray() << QString();
  }
  void nftListingComment() {
    QFETCH(QByteArray, listing);
    QFETCH(QString, comment);
    QCOMPARE(nftTableComment(listing), comment);
  }
#endif

  // Only the endpoints' own addresses and ports: a name, a loopback or unspecified address and a
  // port outside 1-65535 open nothing.
  void probeTargetsOfEndpoints() {
    // Eight endpoints go in and two targets come out. The port must arrive in a type wider than 16
    // bits: 70000 cut to 16 bits would be 4464 and look valid. The last entry repeats the first,
    // and the mapped IPv6 address becomes plain IPv4.
    const QList<ProbeTarget> targets = probeTargetsOf({{"198.51.100.9", 8388},
                                                       {"proxy.example.test", 443},
                                                       {"127.0.0.1", 8388},
                                                       {"0.0.0.0", 8388},
                                                       {"198.51.100.10", 0},
                                                       {"198.51.100.10", 70000},
                                                       {"::ffff:198.51.100.11", 443},
                                                       {"198.51.100.9", 8388}});
    QCOMPARE(targets, (QList<ProbeTarget>{{QHostAddress(QStringLiteral("198.51.100.9")), 8388},
                                          {QHostAddress(QStringLiteral("198.51.100.11")), 443}}));
  }

  void wfpPlanPerLayer_data() {
    // The layer travels as an int and is cast back in the test. Within a sublayer WFP tries the
    // filters with the highest weight first, so "block 0" applies only to traffic that no permit
    // has matched.
    QTest::addColumn<int>("layer");
    QTest::addColumn<QStringList>("filters");
    // sing-box.exe passes only from an elevated administrator's (or the system's) token: a standard
    // user's own copy, or one started unelevated, does not.
    const QString engine =
        QStringLiteral("app=C:\\Program Files\\OrvexProxy\\sing-box.exe user=O:BAG:BAD:(A;;CC;;;BA)(A;;CC;;;SY)");
    const QString client = QStringLiteral("app=C:\\Program Files\\OrvexProxy\\OrvexProxy.exe");
    // Only the svchost that runs as the DNS Client service, by its service SID (NT SERVICE\\Dnscache).
    const QString resolver = QStringLiteral(
        "app=C:\\Windows\\system32\\svchost.exe "
        "user=O:SYG:SYD:(A;;CC;;;S-1-5-80-859482183-879914841-863379149-1145462774-2388618682)");
    // WFP joins conditions on the same field with "or" and conditions on different fields with
    // "and". One filter can therefore list all local ranges, and a forward filter matches when the
    // source is in any of its ranges and the destination is too.
    const QString lan4 = QStringLiteral(
        "remote=10.0.0.0/8 remote=172.16.0.0/12 remote=192.168.0.0/16 remote=169.254.0.0/16 remote=224.0.0.0/24");
    const QString lan6 = QStringLiteral("remote=fe80::/10 remote=fc00::/7 remote=ff02::/16");
    // The client and the resolver service have separate DNS permits. In one filter the two
    // programs would be alternatives, and the service's user condition would then bind the client
    // as well. The DNS permits name no protocol, so they cover UDP and TCP.
    QTest::newRow("connect v4") << int(WfpLayer::connectV4)
                                << QStringList{"block 0",
                                               "permit 15 loopback",
                                               "permit 14 " + engine,
                                               "permit 13 if=4242",
                                               "permit 12 proto=17 lport=68 rport=67 remote=255.255.255.255",
                                               "permit 11 " + lan4,
                                               "permit 11 remote=203.0.113.7 proto=6 rport=8443 " + client,
                                               "permit 11 remote=198.51.100.9 proto=6 rport=8388 " + client,
                                               "permit 11 remote=192.0.2.53 rport=53 " + client,
                                               "permit 11 remote=192.0.2.53 rport=53 " + resolver};
    // The only name server in the test is an IPv4 one, so no DNS permit appears here. Types 133 to
    // 137 are neighbour discovery, from router solicitation to redirect, without which IPv6 does
    // not work on a link.
    QTest::newRow("connect v6") << int(WfpLayer::connectV6)
                                << QStringList{"block 0",
                                               "permit 15 loopback",
                                               "permit 14 " + engine,
                                               "permit 13 if=4242",
                                               "permit 12 proto=17 lport=546 rport=547 remote=ff02::1:2",
                                               "permit 12 proto=58 lport=133-137",
                                               "permit 11 " + lan6,
                                               "permit 11 remote=2001:db8::7 proto=6 rport=8443 " + client,
                                               "permit 11 remote=2001:db8::9 proto=6 rport=443 " + client};
    // The DHCP permit has no remote address here, unlike the one for connecting: the request goes
    // to the broadcast address, but the answer comes from the server's own.
    QTest::newRow("accept v4: no API or DNS permits inbound") << int(WfpLayer::acceptV4)
                                                              << QStringList{"block 0",
                                                                             "permit 15 loopback",
                                                                             "permit 14 " + engine,
                                                                             "permit 13 if=4242",
                                                                             "permit 12 proto=17 lport=68 rport=67",
                                                                             "permit 11 " + lan4};
    QTest::newRow("accept v6") << int(WfpLayer::acceptV6)
                               << QStringList{"block 0",
                                              "permit 15 loopback",
                                              "permit 14 " + engine,
                                              "permit 13 if=4242",
                                              "permit 12 proto=17 lport=546 rport=547",
                                              "permit 12 proto=58 lport=133-137",
                                              "permit 11 " + lan6};
    // Forwarded traffic (WSL, Hyper-V, Mobile Hotspot) has no program: the tunnel either way, or
    // from a local network to a local network.
    QTest::newRow("forward v4")
        << int(WfpLayer::forwardV4)
        << QStringList{"block 0", "permit 13 out=4242", "permit 13 if=4242",
                       "permit 11 src=10.0.0.0/8 src=172.16.0.0/12 src=192.168.0.0/16 src=169.254.0.0/16 "
                       "src=224.0.0.0/24 dst=10.0.0.0/8 dst=172.16.0.0/12 dst=192.168.0.0/16 dst=169.254.0.0/16 "
                       "dst=224.0.0.0/24"};
    // The forward layers have no loopback, program, DHCP or exception permits, just the tunnel and
    // local to local.
    QTest::newRow("forward v6") << int(WfpLayer::forwardV6)
                                << QStringList{"block 0", "permit 13 out=4242", "permit 13 if=4242",
                                               "permit 11 src=fe80::/10 src=fc00::/7 src=ff02::/16 dst=fe80::/10 "
                                               "dst=fc00::/7 dst=ff02::/16"};
  }
  void wfpPlanPerLayer() {
    QFETCH(int, layer);
    QFETCH(QStringList, filters);
    const Exceptions exceptions{addresses({"203.0.113.7", "2001:db8::7", "127.0.0.1"}), 8443, addresses({"192.0.2.53"}),
                                probeTargetsOf({{"198.51.100.9", 8388}, {"2001:db8::9", 443}})};
    WfpOwners owners;
    owners.clientPath = QStringLiteral("C:\\Program Files\\OrvexProxy\\OrvexProxy.exe");
    owners.enginePath = QStringLiteral("C:\\Program Files\\OrvexProxy\\sing-box.exe");
    owners.resolverServicePath = QStringLiteral("C:\\Windows\\system32\\svchost.exe");
    owners.tunnelLuid = 4242;
    QCOMPARE(describe(wfpPlan(exceptions, owners), WfpLayer(layer)), filters);
  }

  // No permit names an image alone where the image is shared: every sing-box.exe and svchost.exe
  // permit carries a user condition.
  void wfpSharedImagesCarryAUserCondition() {
    WfpOwners owners;
    owners.clientPath = QStringLiteral("C:\\App\\OrvexProxy.exe");
    owners.enginePath = QStringLiteral("C:\\App\\sing-box.exe");
    owners.resolverServicePath = QStringLiteral("C:\\Windows\\system32\\svchost.exe");
    // Counts the filters that were really checked. Without it the loop would also pass on a plan
    // that has no such filter.
    int checked = 0;
    for (const WfpFilter& filter : wfpPlan({{}, 443, addresses({"192.0.2.53", "2001:db8::53"})}, owners)) {
      bool shared = false;
      bool withUser = false;
      for (const WfpCondition& condition : filter.conditions) {
        // An application condition with any path but the client's counts as shared, so a further
        // program added to the plan would be checked here as well.
        shared = shared || (condition.field == WfpField::application && condition.path != owners.clientPath);
        // An empty descriptor restricts nobody, so it does not count as a user condition.
        withUser = withUser || (condition.field == WfpField::user && !condition.sddl.isEmpty());
      }
      if (!shared) continue;
      ++checked;
      QVERIFY2(withUser, qPrintable(filter.name));
    }
    // sing-box at four layers, the resolver service for one name server of each family.
    QCOMPARE(checked, 6);
  }

  // Service SIDs as Windows derives them; TrustedInstaller's is published, Dnscache's follows.
  void windowsServiceSids_data() {
    // A service SID is S-1-5-80 followed by the SHA-1 of the upper-case service name in UTF-16,
    // written as five 32-bit numbers. The upper-casing is why the spelling of the name makes no
    // difference.
    QTest::addColumn<QString>("service");
    QTest::addColumn<QString>("sid");
    QTest::newRow("TrustedInstaller") << "TrustedInstaller"
                                      << "S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";
    QTest::newRow("any case") << "trustedinstaller"
                              << "S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";
    // The same SID stands in the resolver's user condition in wfpPlanPerLayer, so a change to the
    // derivation shows up in both tests.
    QTest::newRow("Dnscache") << "Dnscache"
                              << "S-1-5-80-859482183-879914841-863379149-1145462774-2388618682";
  }
  void windowsServiceSids() {
    QFETCH(QString, service);
    QFETCH(QString, sid);
    QCOMPARE(windowsServiceSid(service), sid);
  }

  // The owner record: written and read back exactly, and nothing else taken for one.
  void ownerRecordRoundTrip_data() {
    QTest::addColumn<BlockOwner>("owner");
    QTest::addColumn<QString>("text");
    // Without a uid the record leaves the whole "uid=" field out. The start time does not fit in
    // 32 bits, so this row also shows that it is not cut short.
    const BlockOwner windows{4242, 133497312000000000ull, QStringLiteral("0123456789abcdef0123456789abcdef"),
                             std::nullopt};
    const BlockOwner linux{77, 1234567, QStringLiteral("ffffffffffffffffffffffffffffffff"), 1000u};
    QTest::newRow("windows")
        << windows << "orvexproxy owner=1 pid=4242 start=133497312000000000 id=0123456789abcdef0123456789abcdef";
    QTest::newRow("linux, with the uid")
        << linux << "orvexproxy owner=1 pid=77 start=1234567 uid=1000 id=ffffffffffffffffffffffffffffffff";
  }
  void ownerRecordRoundTrip() {
    QFETCH(BlockOwner, owner);
    QFETCH(QString, text);
    QCOMPARE(ownerRecord(owner), text);
    // The two rows are 88 and 84 characters long. A ten-digit pid, a twenty-digit start and a
    // ten-digit uid would make 111, still within the limit.
    QVERIFY(text.size() <= 127);
    QVERIFY(parseOwnerRecord(text) == std::optional<BlockOwner>(owner));
  }

  // Each row breaks one rule of the format, and all of them must give no owner at all, not one
  // that is partly filled in.
  void notOwnerRecords_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("empty (an emptied table)") << "";
    QTest::newRow("another tool's comment") << "managed by firewalld";
    QTest::newRow("unknown version") << "orvexproxy owner=2 pid=1 start=1 id=0123456789abcdef0123456789abcdef";
    QTest::newRow("pid zero") << "orvexproxy owner=1 pid=0 start=1 id=0123456789abcdef0123456789abcdef";
    QTest::newRow("negative pid") << "orvexproxy owner=1 pid=-5 start=1 id=0123456789abcdef0123456789abcdef";
    QTest::newRow("short id") << "orvexproxy owner=1 pid=1 start=1 id=0123";
    QTest::newRow("capital hex") << "orvexproxy owner=1 pid=1 start=1 id=0123456789ABCDEF0123456789abcdef";
    // 4294967296 is 2 to the power of 32, the first value that does not fit. Cut to 32 bits it
    // would read as uid 0, which is root.
    QTest::newRow("uid beyond 32 bits")
        << "orvexproxy owner=1 pid=1 start=1 uid=4294967296 id=0123456789abcdef0123456789abcdef";
    // The largest 64-bit value is 18446744073709551615, so this number must be refused and not
    // wrapped round.
    QTest::newRow("start beyond 64 bits")
        << "orvexproxy owner=1 pid=1 start=99999999999999999999 id=0123456789abcdef0123456789abcdef";
    QTest::newRow("fields out of order") << "orvexproxy owner=1 start=1 pid=1 id=0123456789abcdef0123456789abcdef";
    // Everything before the last word is a valid record, so the parser has to match the text to
    // its very end.
    QTest::newRow("trailing word") << "orvexproxy owner=1 pid=1 start=1 uid=1 id=0123456789abcdef0123456789abcdef x";
  }
  void notOwnerRecords() {
    QFETCH(QString, text);
    QVERIFY(!parseOwnerRecord(text).has_value());
  }

  // Pid, start time and uid are the same both times, so the random id alone tells two engages of
  // one process apart. Reading the record back also shows that a new id has the form the parser
  // demands: 32 lower-case hexadecimal digits.
  void freshOwnersDiffer() {
    const BlockOwner a = newBlockOwner(10, 20, 1000u);
    const BlockOwner b = newBlockOwner(10, 20, 1000u);
    QCOMPARE(a.engageId.size(), 32);
    QVERIFY(a.engageId != b.engageId);
    QVERIFY(parseOwnerRecord(ownerRecord(a)) == std::optional<BlockOwner>(a));
  }

  // Whose a block is, from its record and the process table.
  void blockHolder_data() {
    QTest::addColumn<bool>("present");
    QTest::addColumn<QString>("record");
    QTest::addColumn<int>("holder");
    const QString ours = QStringLiteral("orvexproxy owner=1 pid=100 start=5000 id=0123456789abcdef0123456789abcdef");
    QTest::newRow("no block") << false << QString() << int(BlockHolder::none);
    QTest::newRow("this engage's") << true << ours << int(BlockHolder::thisClient);
    // The id differs, but pid and start time match this process, and that is enough to make the
    // block its own.
    QTest::newRow("this process, an earlier engage")
        << true << "orvexproxy owner=1 pid=100 start=5000 id=ffffffffffffffffffffffffffffffff"
        << int(BlockHolder::thisClient);
    // Pid 200 is in the test's process table with start time 7000, exactly as recorded, so the
    // owner is still running.
    QTest::newRow("another client that runs")
        << true << "orvexproxy owner=1 pid=200 start=7000 uid=1001 id=0123456789abcdef0123456789abcdef"
        << int(BlockHolder::runningClient);
    // Pids are used again. The process table gives 7000 for pid 200 and the record says 6999, so
    // the recorded client has ended and another process has its number.
    QTest::newRow("its pid now names another process")
        << true << "orvexproxy owner=1 pid=200 start=6999 id=0123456789abcdef0123456789abcdef"
        << int(BlockHolder::nobody);
    QTest::newRow("its owner is gone") << true
                                       << "orvexproxy owner=1 pid=300 start=1 id=0123456789abcdef0123456789abcdef"
                                       << int(BlockHolder::nobody);
    // The process exists but its start time cannot be read. In doubt it counts as running, so that
    // the block of a live client is not taken for an abandoned one.
    QTest::newRow("a process we may not ask")
        << true << "orvexproxy owner=1 pid=400 start=1 id=0123456789abcdef0123456789abcdef"
        << int(BlockHolder::runningClient);
    QTest::newRow("no record (an emptied table, an older client)") << true << QString() << int(BlockHolder::nobody);
  }
  void blockHolder() {
    QFETCH(bool, present);
    QFETCH(QString, record);
    QFETCH(int, holder);
    // A small process table in place of the system's, so that the result does not depend on what
    // runs on the machine. An empty optional means that the pid does not exist, while
    // kUnknownStartTime means that it exists but cannot be asked. Pid 300 falls into the first
    // case.
    const StartTimeOf processes = [](qint64 pid) -> std::optional<quint64> {
      if (pid == 100) return 5000;
      if (pid == 200) return 7000;
      if (pid == 400) return kUnknownStartTime;
      return std::nullopt;
    };
    // The same record as in the data function: pid 100, started at 5000. The pid passed as the
    // last argument has to agree with it.
    const QString ours = QStringLiteral("orvexproxy owner=1 pid=100 start=5000 id=0123456789abcdef0123456789abcdef");
    QCOMPARE(int(holderOf({present, record}, ours, processes, 100)), holder);
  }

  // Before sing-box has made its interface, and with programs that cannot be named, nothing is
  // permitted in their place: no tunnel permit, no application permit, and no API or DNS permit
  // open to every program.
  void wfpPlanWithoutTunnelOrPathsPermitsLess() {
    // The probe target uses the API's address, so the address check below covers both. The default
    // owners have no paths and no tunnel.
    const Exceptions exceptions{addresses({"203.0.113.7"}), 443, addresses({"192.0.2.53"}),
                                probeTargetsOf({{"203.0.113.7", 8388}})};
    const QList<WfpFilter> plan = wfpPlan(exceptions, WfpOwners{});
    QStringList blocks;
    // Two things are checked in one pass: no condition may mention a program, an interface or an
    // exception's address, and the names of the blocks are collected. Missing owners must take
    // permits away but leave every block in place.
    for (const WfpFilter& filter : plan) {
      if (!filter.permit) blocks.append(filter.name);
      for (const WfpCondition& condition : filter.conditions) {
        QVERIFY(condition.field != WfpField::application);
        QVERIFY(condition.field != WfpField::localInterface && condition.field != WfpField::forwardInterface);
        QVERIFY2(condition.address != QHostAddress(QStringLiteral("203.0.113.7")) &&
                     condition.address != QHostAddress(QStringLiteral("192.0.2.53")),
                 qPrintable(filter.name));
      }
    }
    // Six blocks, one per layer, each named for its layer.
    QCOMPARE(blocks, (QStringList{"block connect-v4", "block connect-v6", "block accept-v4", "block accept-v6",
                                  "block forward-v4", "block forward-v6"}));
  }
};

// Starts the tests with a QCoreApplication, so no display is needed, while the child process test
// still has an event loop. The moc output is included after the class because Q_OBJECT is used in
// a source file and not in a header.
QTEST_GUILESS_MAIN(TestKillSwitchPlan)
#include "tst_kill_switch_plan.moc"

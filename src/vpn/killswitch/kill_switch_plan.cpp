/*
 * Works out what the block consists of, as plain data that others apply: an nftables script for
 * Linux and a list of filters for the Windows Filtering Platform. Addresses and prefixes are
 * normalised first, so that the rules get concrete values without repeats. In the nft chains the
 * order of the rules decides, in the Windows plan the weights do. A second part tells blocks
 * apart: a record of process, start time and random id is written into the table, read back from
 * nft's listing and compared with the running processes, so writer and parser must keep the same
 * format.
 */
#include "vpn/killswitch/kill_switch_plan.h"

#include <QCryptographicHash>
#include <QNetworkInterface>
#include <QRandomGenerator>
#include <QtEndian>

#include <algorithm>

namespace orvex::killswitch {

// Drawn once per process, so that every plan made in this run carries the same mark. bounded()
// gives 0 to 0xfffe and the added 1 makes the low part 1 to 0xffff, hence marks from 0x4f000001 to
// 0x4f00ffff.
quint32 engineMark() {
  static const quint32 mark = 0x4f000000u | (QRandomGenerator::system()->bounded(0xffffu) + 1u);
  return mark;
}

BlockOwner newBlockOwner(qint64 pid, quint64 startTime, std::optional<quint32> uid) {
  BlockOwner owner;
  owner.pid = pid;
  owner.startTime = startTime;
  owner.uid = uid;
  quint32 words[4];
  QRandomGenerator::system()->fillRange(words);
  // Four words padded to eight digits make exactly the 32 characters parseOwnerRecord demands;
  // 0x2a becomes 0000002a. Unpadded, a small word would make the whole record unreadable.
  for (const quint32 word : words) owner.engageId += QStringLiteral("%1").arg(word, 8, 16, QLatin1Char('0'));
  return owner;
}

// Pid 4321 started at 98765 for uid 1000 gives "orvexproxy owner=1 pid=4321 start=98765 uid=1000
// id=" and the id: six words, or five without a uid. A new field or another order needs the same
// change in parseOwnerRecord.
QString ownerRecord(const BlockOwner& owner) {
  QString text = QStringLiteral("orvexproxy owner=1 pid=%1 start=%2").arg(owner.pid).arg(owner.startTime);
  if (owner.uid) text += QStringLiteral(" uid=%1").arg(*owner.uid);
  return text + QStringLiteral(" id=") + owner.engageId;
}

// Accepts just the form ownerRecord writes, with words in fixed places and single spaces between
// them. Anything else gives no owner, and holderOf then treats the block as nobody's.
std::optional<BlockOwner> parseOwnerRecord(const QString& text) {
  const QStringList words = text.split(u' ');
  if (words.size() < 5 || words.size() > 6 || words.at(0) != QLatin1String("orvexproxy") ||
      words.at(1) != QLatin1String("owner=1"))
    return std::nullopt;
  const auto valueOf = [&words](int index, QLatin1String key) -> std::optional<QString> {
    if (index >= words.size() || !words.at(index).startsWith(key + u'=')) return std::nullopt;
    return words.at(index).mid(key.size() + 1);
  };
  // Qt's number parsing would also take signs and surrounding blanks, so the characters are
  // checked first. Twenty digits is the length of the largest 64-bit value; a number of that
  // length that still overflows is caught by ok at the conversion.
  const auto digits = [](const QString& value) {
    return !value.isEmpty() && value.size() <= 20 &&
           std::all_of(value.cbegin(), value.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
  };
  BlockOwner owner;
  const auto pid = valueOf(2, QLatin1String("pid"));
  const auto start = valueOf(3, QLatin1String("start"));
  if (!pid || !start || !digits(*pid) || !digits(*start)) return std::nullopt;
  bool ok = false;
  owner.pid = pid->toLongLong(&ok);
  if (!ok || owner.pid <= 0) return std::nullopt;
  owner.startTime = start->toULongLong(&ok);
  if (!ok) return std::nullopt;
  // Index of the word expected next: the id is at 4 in a record of five words and at 5 once a uid
  // has been read.
  int next = 4;
  if (words.size() == 6) {
    const auto uid = valueOf(next++, QLatin1String("uid"));
    if (!uid || !digits(*uid)) return std::nullopt;
    const qulonglong value = uid->toULongLong(&ok);
    if (!ok || value > 0xFFFFFFFFull) return std::nullopt;
    owner.uid = quint32(value);
  }
  const auto id = valueOf(next, QLatin1String("id"));
  if (!id || id->size() != 32 || !std::all_of(id->cbegin(), id->cend(), [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f');
      }))
    return std::nullopt;
  owner.engageId = *id;
  return owner;
}

// A pid alone may have been reused, so it counts together with the start time. With pid=4321
// start=98765 in the record and a process 4321 that started at 120000, the owner is gone and the
// block is nobody's. The exact match with our own record comes first and needs no process lookup.
BlockHolder holderOf(const BlockFound& found, const QString& ourRecord, const StartTimeOf& startTimeOf,
                     qint64 selfPid) {
  if (!found.present) return BlockHolder::none;
  if (!ourRecord.isEmpty() && found.ownerRecord == ourRecord) return BlockHolder::thisClient;
  const std::optional<BlockOwner> owner = parseOwnerRecord(found.ownerRecord);
  if (!owner || !startTimeOf) return BlockHolder::nobody;
  const std::optional<quint64> started = startTimeOf(owner->pid);
  if (!started) return BlockHolder::nobody;
  // An unknown start time is not taken as a mismatch: the process exists, so its block is left
  // with it as a running client's.
  if (*started != kUnknownStartTime && *started != owner->startTime) return BlockHolder::nobody;
  // Our own pid with the matching start time covers a record that this very process wrote for
  // another engage.
  return owner->pid == selfPid && *started == owner->startTime ? BlockHolder::thisClient : BlockHolder::runningClient;
}

QString nftTableComment(const QByteArray& listOutput) {
  // The table's own comment comes before its first chain or set, on a line of its own.
  for (const QByteArray& rawLine : listOutput.split('\n')) {
    const QByteArray line = rawLine.trimmed();
    // Stopping here keeps a comment inside a chain or set from being read as the owner record.
    if (line.startsWith("chain ") || line.startsWith("set ") || line.startsWith("map ")) break;
    // The opening part is nine characters long and itself ends in a quote, so a line holding
    // nothing else would pass both tests; the length check rejects it. For a one-letter comment
    // the line has 11 characters and mid(9, 1) returns that letter.
    if (!line.startsWith("comment \"") || !line.endsWith('"') || line.size() < 10) continue;
    return QString::fromUtf8(line.mid(9, line.size() - 10));
  }
  return {};
}

// Fixed ranges for the Windows plan. The nft plan opens the prefixes really configured on the
// interfaces instead, together with linkScopeV4 and linkScopeV6.
QStringList localNetworksV4() {
  return {QStringLiteral("10.0.0.0/8"), QStringLiteral("172.16.0.0/12"), QStringLiteral("192.168.0.0/16"),
          QStringLiteral("169.254.0.0/16"), QStringLiteral("224.0.0.0/24")};
}

QStringList localNetworksV6() {
  return {QStringLiteral("fe80::/10"), QStringLiteral("fc00::/7"), QStringLiteral("ff02::/16")};
}

// Keeps the order of the input and the first of equal addresses, which matters to nftTable because
// it cuts the API list to its first entries.
QList<QHostAddress> usableAddresses(const QList<QHostAddress>& addresses) {
  QList<QHostAddress> usable;
  for (QHostAddress address : addresses) {
    if (address.isNull() || address.isLoopback() || address.isMulticast() || address == QHostAddress::AnyIPv4 ||
        address == QHostAddress::AnyIPv6 || address.isBroadcast())
      continue;
    // An IPv4 address written as IPv6 ("::ffff:1.2.3.4") is matched by the IPv4 rules.
    bool mapped = false;
    const quint32 v4 = address.toIPv4Address(&mapped);
    if (mapped && address.protocol() == QAbstractSocket::IPv6Protocol) address = QHostAddress(v4);
    // With a scope the address would print as fe80::1%eth0, which has no place in a rule, and the
    // same host seen through two interfaces would count as two.
    address.setScopeId(QString());
    if (!usable.contains(address)) usable.append(address);
  }
  return usable;
}

// Only lines whose first word is "nameserver" count, so a commented-out line is passed over, and
// tabs or repeated blanks do not matter. Loopback stubs are dropped by the final filter.
QList<QHostAddress> nameserversIn(const QByteArray& resolvConf) {
  QList<QHostAddress> found;
  for (const QByteArray& rawLine : resolvConf.split('\n')) {
    const QList<QByteArray> words = rawLine.simplified().split(' ');
    if (words.size() < 2 || words.at(0) != "nameserver") continue;
    const QHostAddress address(QString::fromLatin1(words.at(1)));
    if (!address.isNull()) found.append(address);
  }
  return usableAddresses(found);
}

QList<LinkPrefix> onLinkPrefixes(const QList<LinkPrefix>& interfaceAddresses) {
  QList<LinkPrefix> found;
  for (const LinkPrefix& entry : interfaceAddresses) {
    QHostAddress address = entry.network;
    if (address.isNull() || address.isLoopback() || address == QHostAddress::AnyIPv4 ||
        address == QHostAddress::AnyIPv6)
      continue;
    const bool v6 = address.protocol() == QAbstractSocket::IPv6Protocol;
    const int bits = v6 ? 128 : 32;
    // Length 0 would open the whole address family, and Qt reports -1 when it does not know the
    // length. The bounds also keep the shifts below within range.
    if (entry.length <= 0 || entry.length > bits) continue;
    address.setScopeId(QString());
    LinkPrefix prefix;
    if (v6) {
      Q_IPV6ADDR raw = address.toIPv6Address();
      for (int i = 0; i < 16; ++i) {
        // Bits to keep in this byte. For a /60, byte 6 keeps 8 (mask 0xff), byte 7 keeps 60 - 56 =
        // 4 (mask 0xf0), and byte 8 is clamped from -4 to 0 (mask 0x00).
        const int keep = qBound(0, entry.length - i * 8, 8);
        raw[i] = quint8(raw[i] & quint8(0xff00u >> keep));
      }
      prefix.network = QHostAddress(raw);
    } else {
      // For a /20 the shift leaves 0xfff, inverted to 0xfffff000. Length 32 is handled apart to
      // give the full mask.
      const quint32 mask = entry.length == 32 ? 0xffffffffu : ~(0xffffffffu >> entry.length);
      prefix.network = QHostAddress(address.toIPv4Address() & mask);
    }
    prefix.length = entry.length;
    if (!found.contains(prefix)) found.append(prefix);
  }
  return found;
}

QList<LinkPrefix> systemOnLinkPrefixes(int excludeIndex) {
  QList<LinkPrefix> addresses;
  for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces()) {
    // Zero means that there is no tunnel to leave out, and Qt also gives index 0 for an interface
    // whose index it does not know, so such an interface must not match here.
    if (interface.index() == excludeIndex && excludeIndex > 0) continue;
    if (!interface.flags().testFlag(QNetworkInterface::IsUp) ||
        interface.flags().testFlag(QNetworkInterface::IsLoopBack))
      continue;
    for (const QNetworkAddressEntry& entry : interface.addressEntries())
      addresses.append({entry.ip(), entry.prefixLength()});
  }
  return onLinkPrefixes(addresses);
}

// Ranges that stay on the link whatever addresses the machine has; they are added to the on-link
// prefixes in the nft plan.
QStringList linkScopeV4() {
  return {QStringLiteral("169.254.0.0/16"), QStringLiteral("224.0.0.0/24")};
}

QStringList linkScopeV6() {
  return {QStringLiteral("fe80::/10"), QStringLiteral("ff02::/16")};
}

QString cgroupV2PathIn(const QByteArray& procCgroup) {
  for (const QByteArray& line : procCgroup.split('\n')) {
    // Cgroup v2 has the line with id 0 and no controller names: "0::/user.slice/app.scope" gives
    // "/user.slice/app.scope". The root path is returned as empty because it would not narrow
    // anything down.
    if (!line.startsWith("0::")) continue;
    const QString path = QString::fromUtf8(line.mid(3)).trimmed();
    return path == QStringLiteral("/") ? QString() : path;
  }
  return {};
}

// Gives the path relative to the hierarchy's root, as nft expects it, or empty when it cannot be
// written into the rule unchanged. Empty makes nftTable fall back to the client's uid alone.
QString nftCgroupPath(const QString& procCgroupPath) {
  QString path = procCgroupPath;
  while (path.startsWith(u'/')) path.remove(0, 1);
  // The level in the rule is counted from the slashes, so empty parts would make it wrong.
  if (path.isEmpty() || path.size() > 1024 || path.contains(QStringLiteral("//")) || path.endsWith(u'/')) return {};
  for (const QChar c : path) {
    // Letters, digits and the punctuation of systemd's unit names; quotes, backslashes (systemd's
    // escapes among them), blanks and control characters would end or bend nft's string.
    if (c.unicode() >= 0x80 || !(c.isLetterOrNumber() || QStringLiteral("/-_.@:").contains(c))) return {};
  }
  const QStringList parts = path.split(u'/');
  for (const QString& part : parts)
    if (part == QStringLiteral(".") || part == QStringLiteral("..")) return {};
  return path;
}

namespace {

QString addressSet(const QList<QHostAddress>& addresses, QAbstractSocket::NetworkLayerProtocol protocol) {
  QStringList items;
  for (const QHostAddress& address : addresses)
    if (address.protocol() == protocol) items.append(address.toString());
  if (items.isEmpty()) return {};
  return QStringLiteral("{ ") + items.join(QStringLiteral(", ")) + QStringLiteral(" }");
}

QString prefixSet(const QStringList& scope, const QList<LinkPrefix>& onLink,
                  QAbstractSocket::NetworkLayerProtocol protocol) {
  QStringList items;
  for (const LinkPrefix& prefix : onLink)
    if (prefix.network.protocol() == protocol) items.append(prefix.toString());
  // The link scope ranges are appended even when no prefix of the family was found, so the callers
  // need no check for an empty set.
  items += scope;
  return QStringLiteral("{ ") + items.join(QStringLiteral(", ")) + QStringLiteral(" }");
}

// One uid is written bare, several as a set such as "{ 101, 102 }". The list must not be empty;
// nftTable checks that before calling.
QString uidMatch(const QList<quint32>& uids) {
  QStringList items;
  for (const quint32 uid : uids)
    if (!items.contains(QString::number(uid))) items.append(QString::number(uid));
  return items.size() == 1 ? items.first()
                           : QStringLiteral("{ ") + items.join(QStringLiteral(", ")) + QStringLiteral(" }");
}

}  // namespace

// Within a chain the first rule that accepts or rejects a packet settles it there, so the order of
// the appends below is part of the policy. The drop policy covers whatever no rule decides.
QString nftTable(const Exceptions& exceptions, const NftOwners& owners) {
  const QList<QHostAddress> api = usableAddresses(exceptions.apiAddresses).mid(0, kMaxApiAddresses);
  const QList<QHostAddress> resolvers = usableAddresses(exceptions.resolvers);
  const QString cgroup = nftCgroupPath(owners.clientCgroup);
  // The client's own sockets: its user, and where the system tells it, its own process tree.
  QString client = QStringLiteral("meta skuid ") + QString::number(owners.clientUid);
  // The path "user.slice/app.scope" has one slash and so stands at level 2. Both matches must
  // hold, which narrows the user's sockets down to those of the client's cgroup.
  if (!cgroup.isEmpty())
    client += QStringLiteral(" socket cgroupv2 level %1 \"%2\"").arg(cgroup.count(u'/') + 1).arg(cgroup);
  const QString mark = QStringLiteral("0x%1").arg(owners.engineMark, 8, 16, QLatin1Char('0'));
  const QString lan4 = prefixSet(linkScopeV4(), owners.onLink, QAbstractSocket::IPv4Protocol);
  const QString lan6 = prefixSet(linkScopeV6(), owners.onLink, QAbstractSocket::IPv6Protocol);
  const QString tunIndex = QString::number(owners.tunIndex);
  // Without a tunnel no interface rule is written, and the traffic is left with the exceptions and
  // the local networks.
  const bool tunnel = owners.tunIndex > 0;

  QStringList out{
      QStringLiteral("type filter hook output priority filter; policy drop;"),
      QStringLiteral("oifname \"lo\" accept"),
  };
  if (tunnel) out.append(QStringLiteral("oif %1 accept").arg(tunIndex));
  // sing-box and the helper's own probes: the engine's user and the run's mark, both.
  out.append(QStringLiteral("meta mark %1 meta skuid %2 accept").arg(mark).arg(owners.engineUid));
  // DHCP requests go to the limited broadcast address, which none of the fixed local ranges
  // contains, so they need a rule of their own; the next line does the same for DHCPv6's multicast
  // group.
  out.append(QStringLiteral("ip daddr 255.255.255.255 udp sport 68 udp dport 67 accept"));
  out.append(QStringLiteral("ip6 daddr ff02::1:2 udp sport 546 udp dport 547 accept"));
  // Neighbour discovery never leaves the link: hop limit 255, to a link's own destinations.
  out.append(QStringLiteral("icmpv6 type { nd-router-solicit, nd-neighbor-solicit, nd-neighbor-advert } ip6 hoplimit "
                            "255 ip6 daddr %1 accept")
                 .arg(lan6));
  for (const auto& [family, protocol] : {std::pair{QStringLiteral("ip"), QAbstractSocket::IPv4Protocol},
                                         std::pair{QStringLiteral("ip6"), QAbstractSocket::IPv6Protocol}}) {
    const QString apiSet = addressSet(api, protocol);
    if (!apiSet.isEmpty())
      out.append(QStringLiteral("%1 daddr %2 tcp dport %3 %4 accept")
                     .arg(family, apiSet, QString::number(exceptions.apiPort), client));
    const QString dnsSet = addressSet(resolvers, protocol);
    // A family without resolvers gets no port 53 exception, so its lookups end at the general port
    // 53 reject unless an earlier rule lets them out.
    if (dnsSet.isEmpty()) continue;
    out.append(
        QStringLiteral("%1 daddr %2 meta l4proto { tcp, udp } th dport 53 %3 accept").arg(family, dnsSet, client));
    // A lookup sent to a local stub passes over "lo", but the daemon then forwards it under its
    // own uid, which the client's match would not let out.
    if (!owners.resolverUids.isEmpty())
      out.append(QStringLiteral("%1 daddr %2 meta l4proto { tcp, udp } th dport 53 meta skuid %3 accept")
                     .arg(family, dnsSet, uidMatch(owners.resolverUids)));
  }
  // A resolver on the local network answers the client alone, not every program.
  out.append(QStringLiteral("meta l4proto { tcp, udp } th dport 53 reject"));
  out.append(QStringLiteral("ip daddr %1 accept").arg(lan4));
  out.append(QStringLiteral("ip6 daddr %1 accept").arg(lan6));
  // Refused at once rather than dropped, so that programs fail fast instead of hanging.
  out.append(QStringLiteral("meta l4proto tcp reject with tcp reset"));
  out.append(QStringLiteral("reject with icmpx type admin-prohibited"));

  // Inbound traffic is accepted from the tunnel, as part of a known connection, for address
  // configuration, or from the local networks; a new connection from elsewhere falls to the drop
  // policy.
  QStringList in{
      QStringLiteral("type filter hook input priority filter; policy drop;"),
      QStringLiteral("iifname \"lo\" accept"),
  };
  if (tunnel) in.append(QStringLiteral("iif %1 accept").arg(tunIndex));
  in += QStringList{
      QStringLiteral("ct state established,related accept"),
      QStringLiteral("udp sport 67 udp dport 68 accept"),
      QStringLiteral("udp sport 547 udp dport 546 accept"),
      QStringLiteral("icmpv6 type { nd-router-advert, nd-neighbor-solicit, nd-neighbor-advert, nd-redirect } ip6 "
                     "hoplimit 255 accept"),
      QStringLiteral("ip saddr %1 accept").arg(lan4),
      QStringLiteral("ip6 saddr %1 accept").arg(lan6),
  };
  // Containers, virtual machines and hotspot clients routed through this machine: only through the
  // tunnel (replies to their tunnelled traffic come back by it too), or within the local networks.
  QStringList forward{QStringLiteral("type filter hook forward priority filter; policy drop;")};
  if (tunnel) {
    forward.append(QStringLiteral("iif %1 accept").arg(tunIndex));
    forward.append(QStringLiteral("oif %1 accept").arg(tunIndex));
  }
  // Source and destination must both be local. Checking just one would let a container on a local
  // prefix reach the internet around the tunnel.
  forward += QStringList{
      QStringLiteral("ip saddr %1 ip daddr %1 accept").arg(lan4),
      QStringLiteral("ip6 saddr %1 ip6 daddr %1 accept").arg(lan6),
      QStringLiteral("meta l4proto tcp reject with tcp reset"),
      QStringLiteral("reject with icmpx type admin-prohibited"),
  };
  const QString indent = QStringLiteral("\n    ");
  // The record is our own text of digits, letters and '='; anything else in it is left out.
  QString record;
  // The record ends up inside a quoted nft string, where a quote or a line break would change the
  // script.
  for (const QChar c : owners.ownerRecord)
    if (c.isLetterOrNumber() || c == u' ' || c == u'=') record.append(c);
  // The longest record with a valid pid has 120 characters (19 digits of pid, 20 of start time, 10
  // of uid and the 32 of the id), so the cut at 127 does not touch it. An empty record leaves the
  // comment clause out.
  const QString comment = record.isEmpty() ? QString() : QStringLiteral("\n  comment \"%1\"").arg(record.left(127));
  return QStringLiteral(
             "table %1 %2 {%3\n  chain output {%4\n  }\n  chain input {%5\n  }\n  chain forward {%6\n  }\n}\n")
      .arg(kNftFamily, kNftTable, comment, indent + out.join(indent), indent + in.join(indent),
           indent + forward.join(indent));
}

EngineCommand nftEngageCommand(const Exceptions& exceptions, const NftOwners& owners) {
  // "add" then "delete" empties any earlier table without failing when there is none; nft applies
  // the whole text as one transaction.
  const QString script =
      QStringLiteral("add table %1 %2\ndelete table %1 %2\n").arg(kNftFamily, kNftTable) + nftTable(exceptions, owners);
  return {QStringLiteral("nft"), {script}};
}

// Adding the table first lets the delete succeed when there was none, which makes a repeated lift
// harmless.
EngineCommand nftLiftCommand() {
  return {QStringLiteral("nft"), {QStringLiteral("add table %1 %2\ndelete table %1 %2").arg(kNftFamily, kNftTable)}};
}

// nft exits with an error when the table does not exist; the backend reads absence from that.
EngineCommand nftProbeCommand() {
  return {QStringLiteral("nft"), {QStringLiteral("list"), QStringLiteral("table"), kNftFamily, kNftTable}};
}

// Windows derives a service's SID from its name: the upper-case name in little-endian UTF-16 is
// hashed with SHA-1, and the 20 bytes become the five numbers after S-1-5-80. Upper-casing gives
// every spelling of the name the same SID.
QString windowsServiceSid(const QString& serviceName) {
  const QString upper = serviceName.toUpper();
  QByteArray utf16;
  for (const QChar c : upper) {
    const char16_t unit = c.unicode();
    utf16.append(char(unit & 0xff));
    utf16.append(char(unit >> 8));
  }
  const QByteArray digest = QCryptographicHash::hash(utf16, QCryptographicHash::Sha1);
  QString sid = QStringLiteral("S-1-5-80");
  // The words are read as little-endian whatever the host's byte order; i = 4 takes the last
  // bytes, 16 to 19.
  for (int i = 0; i < 5; ++i) sid += u'-' + QString::number(qFromLittleEndian<quint32>(digest.constData() + 4 * i));
  return sid;
}

// The only entry grants access to the DNS Client's service SID. An access check against it fails
// for other services, although they run from the same svchost program.
QString resolverServiceSddl() {
  return QStringLiteral("O:SYG:SYD:(A;;CC;;;%1)").arg(windowsServiceSid(QStringLiteral("Dnscache")));
}

bool isV6Layer(WfpLayer layer) {
  return layer == WfpLayer::connectV6 || layer == WfpLayer::acceptV6 || layer == WfpLayer::forwardV6;
}

QString wfpLayerName(WfpLayer layer) {
  switch (layer) {
    case WfpLayer::connectV4: return QStringLiteral("connect-v4");
    case WfpLayer::connectV6: return QStringLiteral("connect-v6");
    case WfpLayer::acceptV4: return QStringLiteral("accept-v4");
    case WfpLayer::acceptV6: return QStringLiteral("accept-v6");
    case WfpLayer::forwardV4: return QStringLiteral("forward-v4");
    case WfpLayer::forwardV6: return QStringLiteral("forward-v6");
  }
  return {};
}

namespace {

constexpr quint32 kTcp = 6;
constexpr quint32 kUdp = 17;
// The platform passes the ICMP message type in the local port field, which is why wfpPlan gives
// the neighbour discovery types as a localPort range.
constexpr quint32 kIcmpV6 = 58;

// A single value is a range with equal ends, so ports and ICMP types share one form.
WfpCondition number(WfpField field, quint32 low, quint32 high) {
  WfpCondition condition{field};
  condition.low = low;
  condition.high = high;
  return condition;
}
WfpCondition number(WfpField field, quint32 value) {
  return number(field, value, value);
}
WfpCondition flag(WfpField field) {
  return WfpCondition{field};
}
// The default of -1 is used for single hosts; local networks pass their real prefix length.
WfpCondition address(WfpField field, const QHostAddress& value, int prefixLength = -1) {
  WfpCondition condition{field};
  condition.address = value;
  condition.prefixLength = prefixLength;
  return condition;
}
WfpCondition application(const QString& path) {
  WfpCondition condition{WfpField::application};
  condition.path = path;
  return condition;
}
WfpCondition user(const QString& sddl) {
  WfpCondition condition{WfpField::user};
  condition.sddl = sddl;
  return condition;
}
WfpCondition onInterface(WfpField field, quint64 luid) {
  WfpCondition condition{field};
  condition.luid = luid;
  return condition;
}

// One condition per local network of the family, on one field: any of them matches.
QList<WfpCondition> localNetworks(WfpField field, bool v6) {
  QList<WfpCondition> conditions;
  for (const QString& network : v6 ? localNetworksV6() : localNetworksV4()) {
    const auto [base, length] = QHostAddress::parseSubnet(network);
    conditions.append(address(field, base, length));
  }
  return conditions;
}

}  // namespace

QList<ProbeTarget> probeTargetsOf(const QList<QPair<QString, int>>& endpoints) {
  QList<ProbeTarget> targets;
  for (const auto& [host, port] : endpoints) {
    // Checked before the cast to 16 bits, where 65537 would turn into port 1.
    if (port <= 0 || port > 65535) continue;
    // Only literal addresses get through: a host name makes a null QHostAddress, which is filtered
    // out, and nothing is looked up here. One address in gives at most one out.
    const QList<QHostAddress> usable = usableAddresses({QHostAddress(host)});
    if (usable.isEmpty() || usable.first().isNull()) continue;
    const ProbeTarget target{usable.first(), quint16(port)};
    if (!targets.contains(target)) targets.append(target);
  }
  return targets;
}

// Each layer gets one block filter and its own permits. The weight decides between them, not the
// place in the list, so a permit must weigh more than the block's 0; those below use 11 to 15.
QList<WfpFilter> wfpPlan(const Exceptions& exceptions, const WfpOwners& owners) {
  constexpr WfpLayer kLayers[] = {WfpLayer::connectV4, WfpLayer::connectV6, WfpLayer::acceptV4,
                                  WfpLayer::acceptV6,  WfpLayer::forwardV4, WfpLayer::forwardV6};
  const QList<QHostAddress> api = usableAddresses(exceptions.apiAddresses);
  const QList<QHostAddress> resolvers = usableAddresses(exceptions.resolvers);
  QList<WfpFilter> plan;
  for (const WfpLayer layer : kLayers) {
    const bool v6 = isV6Layer(layer);
    const QString at = wfpLayerName(layer);
    const auto permit = [&](const QString& what, quint8 weight, QList<WfpCondition> conditions) {
      // The layer's name is added to tell the copies of one permit apart, as in "loopback
      // connect-v4" and "loopback accept-v4".
      plan.append({what + u' ' + at, layer, true, weight, std::move(conditions)});
    };
    // A layer sees one address family, so hosts of the other family are left out of its filters.
    const auto sameFamily = [v6](const QHostAddress& host) {
      return (host.protocol() == QAbstractSocket::IPv6Protocol) == v6;
    };
    // Without conditions it matches everything on the layer, and with weight 0 it decides only
    // where no permit did.
    plan.append({QStringLiteral("block ") + at, layer, false, 0, {}});

    if (layer == WfpLayer::forwardV4 || layer == WfpLayer::forwardV6) {
      // Forwarded packets have no process: only the tunnel (either way) and the local networks.
      if (owners.tunnelLuid != 0) {
        permit(QStringLiteral("to the tunnel"), 13, {onInterface(WfpField::forwardInterface, owners.tunnelLuid)});
        permit(QStringLiteral("from the tunnel"), 13, {onInterface(WfpField::localInterface, owners.tunnelLuid)});
      }
      // Several conditions on one field are alternatives, while the two fields must both match:
      // from any local network to any local network, but not from a local one to the internet.
      permit(QStringLiteral("local networks"), 11,
             localNetworks(WfpField::sourceAddress, v6) + localNetworks(WfpField::destinationAddress, v6));
      continue;
    }

    const bool connect = layer == WfpLayer::connectV4 || layer == WfpLayer::connectV6;
    permit(QStringLiteral("loopback"), 15, {flag(WfpField::loopbackFlag)});
    if (!owners.enginePath.isEmpty())
      permit(QStringLiteral("sing-box"), 14, {application(owners.enginePath), user(owners.engineUserSddl)});
    if (owners.tunnelLuid != 0)
      permit(QStringLiteral("tunnel"), 13, {onInterface(WfpField::localInterface, owners.tunnelLuid)});
    // The client's side of DHCP: its own port locally, the server's remotely; requests go to the
    // broadcast address (v4) or the servers' multicast group (v6). Unicast renewals to a server on
    // the local network pass with the local networks.
    QList<WfpCondition> dhcp{number(WfpField::protocol, kUdp)};
    // Only the connect layers add the destination below. On the accept layers the remote side is
    // the answering server, whose address is not known beforehand, so the ports alone decide.
    dhcp += v6 ? QList{number(WfpField::localPort, 546), number(WfpField::remotePort, 547)}
               : QList{number(WfpField::localPort, 68), number(WfpField::remotePort, 67)};
    if (connect)
      dhcp.append(address(WfpField::remoteAddress,
                          QHostAddress(v6 ? QStringLiteral("ff02::1:2") : QStringLiteral("255.255.255.255"))));
    permit(QStringLiteral("dhcp"), 12, dhcp);
    // Router and neighbour solicitation and advertisement, and redirect: ICMPv6 types 133 to 137.
    if (v6)
      permit(QStringLiteral("neighbour discovery"), 12,
             {number(WfpField::protocol, kIcmpV6), number(WfpField::localPort, 133, 137)});
    permit(QStringLiteral("local networks"), 11, localNetworks(WfpField::remoteAddress, v6));
    // The remaining exceptions are for connections the client or the DNS service opens itself, so
    // the accept layers need none of them.
    if (!connect) continue;
    // Without the client's path the permit could not be tied to a program and would open these
    // hosts to all of them, so none is planned.
    if (!owners.clientPath.isEmpty()) {
      for (const QHostAddress& host : api)
        if (sameFamily(host))
          permit(QStringLiteral("api ") + host.toString(), 11,
                 {address(WfpField::remoteAddress, host), number(WfpField::protocol, kTcp),
                  number(WfpField::remotePort, exceptions.apiPort), application(owners.clientPath)});
      // The latency probes: TCP from the client itself to each endpoint's own port.
      for (const ProbeTarget& target : exceptions.probeTargets)
        if (!target.address.isNull() && sameFamily(target.address))
          permit(QStringLiteral("probe ") + target.address.toString() + u':' + QString::number(target.port), 11,
                 {address(WfpField::remoteAddress, target.address), number(WfpField::protocol, kTcp),
                  number(WfpField::remotePort, target.port), application(owners.clientPath)});
    }
    // Two permits per name server: conditions on one field are alternatives, on different fields
    // all must hold, so "the client, or svchost running as the DNS Client" takes two filters.
    for (const QHostAddress& resolver : resolvers) {
      if (!sameFamily(resolver)) continue;
      // No protocol condition, so lookups over UDP and their TCP fallback both match.
      const QList<WfpCondition> toResolver{address(WfpField::remoteAddress, resolver),
                                           number(WfpField::remotePort, 53)};
      if (!owners.clientPath.isEmpty())
        permit(QStringLiteral("dns ") + resolver.toString(), 11, toResolver + QList{application(owners.clientPath)});
      // The path alone would admit every service that svchost hosts; the user condition narrows it
      // to the DNS Client.
      if (!owners.resolverServicePath.isEmpty())
        permit(QStringLiteral("dns client service ") + resolver.toString(), 11,
               toResolver + QList{application(owners.resolverServicePath), user(owners.resolverUserSddl)});
    }
  }
  return plan;
}

}  // namespace orvex::killswitch

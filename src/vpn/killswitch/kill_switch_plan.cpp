#include "vpn/killswitch/kill_switch_plan.h"

namespace orvex::killswitch {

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
    address.setScopeId(QString());
    if (!usable.contains(address)) usable.append(address);
  }
  return usable;
}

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

namespace {

QString addressSet(const QList<QHostAddress>& addresses, QAbstractSocket::NetworkLayerProtocol protocol) {
  QStringList items;
  for (const QHostAddress& address : addresses)
    if (address.protocol() == protocol) items.append(address.toString());
  if (items.isEmpty()) return {};
  return QStringLiteral("{ ") + items.join(QStringLiteral(", ")) + QStringLiteral(" }");
}

// Interface names reach nft inside quotes: anything outside the kernel's own name alphabet is refused.
QString quotedInterface(const QString& name) {
  QString safe;
  for (const QChar c : name)
    if (c.isLetterOrNumber() || c == u'-' || c == u'_' || c == u'.') safe.append(c);
  return u'"' + safe.left(15) + u'"';
}

const QString kNeighbourDiscovery = QStringLiteral(
    "icmpv6 type { nd-router-solicit, nd-router-advert, nd-neighbor-solicit, nd-neighbor-advert, nd-redirect } accept");

}  // namespace

QString nftTable(const Exceptions& exceptions, const QString& tunInterface, quint32 engineMark) {
  const QList<QHostAddress> api = usableAddresses(exceptions.apiAddresses);
  const QList<QHostAddress> resolvers = usableAddresses(exceptions.resolvers);
  const QString tun = quotedInterface(tunInterface);
  QStringList out{
      QStringLiteral("type filter hook output priority filter; policy drop;"),
      QStringLiteral("oifname \"lo\" accept"),
      QStringLiteral("oifname %1 accept").arg(tun),
      QStringLiteral("meta mark 0x%1 accept").arg(engineMark, 8, 16, QLatin1Char('0')),
      QStringLiteral("udp sport 68 udp dport 67 accept"),
      QStringLiteral("udp sport 546 udp dport 547 accept"),
      kNeighbourDiscovery,
  };
  for (const auto& [family, protocol] : {std::pair{QStringLiteral("ip"), QAbstractSocket::IPv4Protocol},
                                         std::pair{QStringLiteral("ip6"), QAbstractSocket::IPv6Protocol}}) {
    const QString apiSet = addressSet(api, protocol);
    if (!apiSet.isEmpty()) out.append(QStringLiteral("%1 daddr %2 accept").arg(family, apiSet));
    const QString dnsSet = addressSet(resolvers, protocol);
    if (!dnsSet.isEmpty())
      out.append(QStringLiteral("%1 daddr %2 meta l4proto { tcp, udp } th dport 53 accept").arg(family, dnsSet));
  }
  // Refused at once rather than dropped, so that programs fail fast instead of hanging.
  out.append(QStringLiteral("meta l4proto tcp reject with tcp reset"));
  out.append(QStringLiteral("reject with icmpx type admin-prohibited"));

  const QStringList in{
      QStringLiteral("type filter hook input priority filter; policy drop;"),
      QStringLiteral("iifname \"lo\" accept"),
      QStringLiteral("iifname %1 accept").arg(tun),
      QStringLiteral("ct state established,related accept"),
      QStringLiteral("udp sport 67 udp dport 68 accept"),
      QStringLiteral("udp sport 547 udp dport 546 accept"),
      kNeighbourDiscovery,
  };
  const QString indent = QStringLiteral("\n    ");
  return QStringLiteral("table %1 %2 {\n  chain output {%3\n  }\n  chain input {%4\n  }\n}\n")
      .arg(kNftFamily, kNftTable, indent + out.join(indent), indent + in.join(indent));
}

EngineCommand nftEngageCommand(const Exceptions& exceptions, const QString& tunInterface, quint32 engineMark) {
  // "add" then "delete" empties any earlier table without failing when there is none; nft applies
  // the whole text as one transaction.
  const QString script = QStringLiteral("add table %1 %2\ndelete table %1 %2\n").arg(kNftFamily, kNftTable) +
                         nftTable(exceptions, tunInterface, engineMark);
  return {QStringLiteral("nft"), {script}};
}

EngineCommand nftLiftCommand() {
  return {QStringLiteral("nft"), {QStringLiteral("add table %1 %2\ndelete table %1 %2").arg(kNftFamily, kNftTable)}};
}

EngineCommand nftProbeCommand() {
  return {QStringLiteral("nft"), {QStringLiteral("list"), QStringLiteral("table"), kNftFamily, kNftTable}};
}

bool isV6Layer(WfpLayer layer) {
  return layer == WfpLayer::connectV6 || layer == WfpLayer::acceptV6;
}

QString wfpLayerName(WfpLayer layer) {
  switch (layer) {
    case WfpLayer::connectV4: return QStringLiteral("connect-v4");
    case WfpLayer::connectV6: return QStringLiteral("connect-v6");
    case WfpLayer::acceptV4: return QStringLiteral("accept-v4");
    case WfpLayer::acceptV6: return QStringLiteral("accept-v6");
  }
  return {};
}

namespace {

constexpr quint32 kUdp = 17;
constexpr quint32 kIcmpV6 = 58;

WfpCondition number(WfpField field, quint32 low, quint32 high) {
  return {field, low, high, {}, {}};
}
WfpCondition number(WfpField field, quint32 value) {
  return number(field, value, value);
}
WfpCondition flag(WfpField field) {
  return {field, 0, 0, {}, {}};
}
WfpCondition address(WfpField field, const QHostAddress& value) {
  return {field, 0, 0, value, {}};
}
WfpCondition application(const QString& path) {
  return {WfpField::application, 0, 0, {}, path};
}

bool isConnect(WfpLayer layer) {
  return layer == WfpLayer::connectV4 || layer == WfpLayer::connectV6;
}

}  // namespace

QList<WfpFilter> wfpPlan(const Exceptions& exceptions, const QString& enginePath, const QHostAddress& tunAddress) {
  constexpr WfpLayer kLayers[] = {WfpLayer::connectV4, WfpLayer::connectV6, WfpLayer::acceptV4, WfpLayer::acceptV6};
  const QList<QHostAddress> api = usableAddresses(exceptions.apiAddresses);
  const QList<QHostAddress> resolvers = usableAddresses(exceptions.resolvers);
  QList<WfpFilter> plan;
  for (const WfpLayer layer : kLayers) {
    const bool v6 = isV6Layer(layer);
    const QString at = wfpLayerName(layer);
    const auto permit = [&](const QString& what, quint8 weight, QList<WfpCondition> conditions) {
      plan.append({what + u' ' + at, layer, true, weight, std::move(conditions)});
    };
    plan.append({QStringLiteral("block ") + at, layer, false, 0, {}});
    permit(QStringLiteral("loopback"), 15, {flag(WfpField::loopbackFlag)});
    if (!enginePath.isEmpty()) permit(QStringLiteral("sing-box"), 14, {application(enginePath)});
    if (!v6 && !tunAddress.isNull() && tunAddress.protocol() == QAbstractSocket::IPv4Protocol)
      permit(QStringLiteral("tunnel"), 13, {address(WfpField::localAddress, tunAddress)});
    // The client's side of DHCP: its own port locally, the server's remotely.
    if (v6)
      permit(QStringLiteral("dhcp"), 12,
             {number(WfpField::protocol, kUdp), number(WfpField::localPort, 546), number(WfpField::remotePort, 547)});
    else
      permit(QStringLiteral("dhcp"), 12,
             {number(WfpField::protocol, kUdp), number(WfpField::localPort, 68), number(WfpField::remotePort, 67)});
    // Router and neighbour solicitation and advertisement, and redirect: ICMPv6 types 133 to 137.
    if (v6)
      permit(QStringLiteral("neighbour discovery"), 12,
             {number(WfpField::protocol, kIcmpV6), number(WfpField::localPort, 133, 137)});
    if (!isConnect(layer)) continue;
    for (const QHostAddress& host : api)
      if ((host.protocol() == QAbstractSocket::IPv6Protocol) == v6)
        permit(QStringLiteral("api ") + host.toString(), 11, {address(WfpField::remoteAddress, host)});
    for (const QHostAddress& resolver : resolvers)
      if ((resolver.protocol() == QAbstractSocket::IPv6Protocol) == v6)
        permit(QStringLiteral("dns ") + resolver.toString(), 11,
               {address(WfpField::remoteAddress, resolver), number(WfpField::remotePort, 53)});
  }
  return plan;
}

}  // namespace orvex::killswitch

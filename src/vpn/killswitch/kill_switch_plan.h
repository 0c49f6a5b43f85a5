#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QString>
#include <QStringList>

#include "vpn/engine/command_runner.h"

namespace orvex::killswitch {

// What stays reachable while the block is up, besides loopback, DHCP and neighbour discovery,
// which every plan lets through.
struct Exceptions {
  // The backend's API host, so that a reconnect can fetch its configuration.
  QList<QHostAddress> apiAddresses;
  // The system's name servers, reachable on port 53 only: without them the API host's name
  // cannot be looked up again while the block is up.
  QList<QHostAddress> resolvers;
  bool operator==(const Exceptions&) const = default;
};

// The routing mark sing-box puts on its own sockets (the configuration's route.default_mark), so
// that its traffic to the proxy servers passes the block on Linux.
inline constexpr quint32 kEngineMark = 0x4f52;

// Addresses that an exception may name: loopback, unspecified and multicast ones are refused
// (loopback passes anyway; the others would open far more than one host). Duplicates go.
QList<QHostAddress> usableAddresses(const QList<QHostAddress>& addresses);

// The "nameserver" lines of resolv.conf text, as usable addresses.
QList<QHostAddress> nameserversIn(const QByteArray& resolvConf);

// ---- Linux: one nftables table of our own ----

inline const QString kNftFamily = QStringLiteral("inet");
inline const QString kNftTable = QStringLiteral("orvex_killswitch");

// The table as nft source: an output and an input chain that drop what the exceptions do not
// name, with the tunnel interface and the engine's mark let through.
QString nftTable(const Exceptions& exceptions, const QString& tunInterface, quint32 engineMark);
// Replaces any earlier table of ours with the new one in a single transaction, so that a
// re-plan never opens a gap.
EngineCommand nftEngageCommand(const Exceptions& exceptions, const QString& tunInterface, quint32 engineMark);
// Removes the table; succeeds whether or not it was there.
EngineCommand nftLiftCommand();
// Exits 0 only when the table is there.
EngineCommand nftProbeCommand();

// ---- Windows: filters of our own in the Windows Filtering Platform ----

enum class WfpLayer { connectV4, connectV6, acceptV4, acceptV6 };
enum class WfpField {
  loopbackFlag,   // the connection is on the loopback path
  application,    // the process's image path (its application id)
  localAddress,   // an address of this machine the connection uses
  remoteAddress,  // the peer's address
  protocol,       // IP protocol number
  localPort,      // local port, or the ICMP type for ICMP
  remotePort,     // remote port, or the ICMP code for ICMP
};

struct WfpCondition {
  WfpField field;
  // Numbers: [low, high] (equal when low == high). The loopback flag carries no value.
  quint32 low = 0;
  quint32 high = 0;
  QHostAddress address;
  QString path;
  bool operator==(const WfpCondition&) const = default;
};

struct WfpFilter {
  QString name;
  WfpLayer layer;
  bool permit = false;
  // Within our sublayer the heaviest matching filter decides: permits outweigh the block.
  quint8 weight = 0;
  // All must match.
  QList<WfpCondition> conditions;
  bool operator==(const WfpFilter&) const = default;
};

bool isV6Layer(WfpLayer layer);
QString wfpLayerName(WfpLayer layer);

// The whole policy: a block at each of the four layers and the permits that outweigh it.
// `tunAddress` is the TUN interface's own IPv4 address; `enginePath` is sing-box.exe's full path.
QList<WfpFilter> wfpPlan(const Exceptions& exceptions, const QString& enginePath, const QHostAddress& tunAddress);

}  // namespace orvex::killswitch

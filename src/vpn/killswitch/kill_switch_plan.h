#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>
#include <optional>

#include "vpn/engine/command_runner.h"

namespace orvex::killswitch {

// One of the client's own latency probes: TCP to a proxy endpoint's port.
struct ProbeTarget {
  QHostAddress address;
  quint16 port = 0;
  bool operator==(const ProbeTarget&) const = default;
};

// What stays reachable while the block is up, besides loopback, DHCP, neighbour discovery and the
// networks on the machine's own links, which every plan lets through. Only the client itself
// may use these: the plans tie them to its own sockets.
struct Exceptions {
  // The backend's API host, on its port only, so that a reconnect can fetch its configuration.
  QList<QHostAddress> apiAddresses;
  quint16 apiPort = 443;
  // The system's name servers, reachable on port 53 only: without them the API host's name
  // cannot be looked up again while the block is up.
  QList<QHostAddress> resolvers;
  // Windows: the client's latency probes, bound to the physical interface, to these endpoints'
  // ports only (on Linux they carry the engine's mark instead).
  QList<ProbeTarget> probeTargets;
  bool operator==(const Exceptions&) const = default;
};

// The probe targets of proxy endpoints given as (host, port): addresses only (a name is not
// looked up for this), usable ones, ports 1-65535, without duplicates.
QList<ProbeTarget> probeTargetsOf(const QList<QPair<QString, int>>& endpoints);

// The routing mark sing-box puts on its own sockets (the configuration's route.default_mark), so
// that its traffic to the proxy servers passes the block on Linux. Chosen at random once per run,
// so that no other tool's mark matches it by chance; its third byte stays clear because other
// tools match marks under the mask 0xff0000.
quint32 engineMark();

// A network this machine reaches without a router: an on-link prefix of one of its interfaces.
struct LinkPrefix {
  QHostAddress network;
  int length = 0;
  bool operator==(const LinkPrefix&) const = default;
  QString toString() const { return network.toString() + u'/' + QString::number(length); }
};

// The networks of the addresses given (an interface's address and prefix length each), with the
// host part cleared; loopback, unspecified and zero-length prefixes go, duplicates too. Only what
// is really on a link of this machine is local: a private range behind the router is not.
QList<LinkPrefix> onLinkPrefixes(const QList<LinkPrefix>& interfaceAddresses);
// The on-link prefixes of the machine's interfaces that are up, leaving out the one whose index is
// `excludeIndex` (the tunnel: what it carries is the internet).
QList<LinkPrefix> systemOnLinkPrefixes(int excludeIndex = 0);
// Link scope, on-link by definition: link-local and link-local multicast.
QStringList linkScopeV4();
QStringList linkScopeV6();

// At most this many API addresses are opened: a resolver's answer decides their number.
inline constexpr int kMaxApiAddresses = 16;

// Addresses that an exception may name: loopback, unspecified and multicast ones are refused
// (loopback passes anyway; the others would open far more than one host). Duplicates go.
QList<QHostAddress> usableAddresses(const QList<QHostAddress>& addresses);

// The "nameserver" lines of resolv.conf text, as usable addresses.
QList<QHostAddress> nameserversIn(const QByteArray& resolvConf);

// ---- Who engaged the block ----

// Kept in the block itself (the nft table's comment, the WFP provider's data), so that a client
// tells its own block from another's, and a block whose engaging client still runs is left alone.
struct BlockOwner {
  qint64 pid = 0;
  // The process's start time as the system counts it (Linux: clock ticks since boot; Windows: the
  // creation time in 100 ns units): a pid used again later names another process.
  quint64 startTime = 0;
  // 32 hex digits, new at every engage: a block put back by anyone else never matches.
  QString engageId;
  // Linux: the engaging process's user.
  std::optional<quint32> uid;
  bool operator==(const BlockOwner&) const = default;
};

// A fresh owner for one engage, with a random id.
BlockOwner newBlockOwner(qint64 pid, quint64 startTime, std::optional<quint32> uid = std::nullopt);
// "orvexproxy owner=1 pid=... start=... uid=... id=...": short enough for an nft comment (128 bytes).
QString ownerRecord(const BlockOwner& owner);
// Only exactly what ownerRecord writes; anything else is no owner.
std::optional<BlockOwner> parseOwnerRecord(const QString& text);

// What a look at the system found.
struct BlockFound {
  bool present = false;
  // The record the block carries; empty when it carries none (an older client's block, or a
  // table of our name that someone else made or emptied).
  QString ownerRecord;
  bool operator==(const BlockFound&) const = default;
};

// Whose the block in place is.
enum class BlockHolder {
  none,           // no block
  thisClient,     // the record of this client's own last engage
  runningClient,  // another process that still runs: left alone
  nobody,         // a leftover: its owner is gone, or it names no owner
};
// A process's start time, or nothing when no process has that pid. A process that exists but
// whose start time cannot be read answers kUnknownStartTime, and counts as still running.
using StartTimeOf = std::function<std::optional<quint64>(qint64 pid)>;
inline constexpr quint64 kUnknownStartTime = ~quint64(0);
// `selfPid`: this process; a record of any of its engages is this client's.
BlockHolder holderOf(const BlockFound& found, const QString& ourRecord, const StartTimeOf& startTimeOf,
                     qint64 selfPid = 0);

// ---- Linux: one nftables table of our own ----

inline const QString kNftFamily = QStringLiteral("inet");
inline const QString kNftTable = QStringLiteral("orvex_killswitch");

// Whose sockets the exceptions are for, and how the tunnel and sing-box are recognised.
struct NftOwners {
  // The interface index of the device the engine's sing-box created; 0 while there is none. A name
  // is no proof: another user can create a device of that name while sing-box is down.
  int tunIndex = 0;
  // The client's user: its own API and DNS traffic.
  quint32 clientUid = 0;
  // The client's cgroup v2 path (relative to the hierarchy's root), which narrows its exceptions
  // to its own process tree; empty where the system gives none.
  QString clientCgroup;
  // The user sing-box and the helper's own sockets run as, with the run's mark.
  quint32 engineUid = 0;
  quint32 engineMark = 0;
  // Other users whose name lookups are the client's own: systemd-resolved, when the system's
  // resolver is its local stub and the client's lookups reach the name servers through it.
  QList<quint32> resolverUids;
  // The networks of the machine's own links.
  QList<LinkPrefix> onLink;
  // The record the table carries as its comment; none when empty.
  QString ownerRecord;
  bool operator==(const NftOwners&) const = default;
};

// A cgroup v2 path as nft may name it: without its leading "/", only characters that cannot end
// the quoted string, never the root. Empty when it cannot be used.
QString nftCgroupPath(const QString& procCgroupPath);
// The cgroup v2 path of a process from its /proc/<pid>/cgroup text ("0::/user.slice/..."), or
// empty when the process has none (no unified hierarchy, or the root).
QString cgroupV2PathIn(const QByteArray& procCgroup);

// The table's comment in `nft list table` output, or empty.
QString nftTableComment(const QByteArray& listOutput);

// The table as nft source: an output, an input and a forward chain that drop what the exceptions
// do not name, with the tunnel interface and sing-box's own marked traffic let through.
QString nftTable(const Exceptions& exceptions, const NftOwners& owners);
// Replaces any earlier table of ours with the new one in a single transaction, so that a
// re-plan never opens a gap.
EngineCommand nftEngageCommand(const Exceptions& exceptions, const NftOwners& owners);
// Removes the table; succeeds whether or not it was there.
EngineCommand nftLiftCommand();
// Exits 0 only when the table is there.
EngineCommand nftProbeCommand();

// ---- Windows: filters of our own in the Windows Filtering Platform ----

// The private networks the Windows plan lets through: RFC 1918, link-local, unique local, and
// link-local multicast.
QStringList localNetworksV4();
QStringList localNetworksV6();

enum class WfpLayer { connectV4, connectV6, acceptV4, acceptV6, forwardV4, forwardV6 };
enum class WfpField {
  loopbackFlag,        // the connection is on the loopback path
  application,         // the process's image path (its application id)
  localAddress,        // an address of this machine the connection uses
  remoteAddress,       // the peer's address
  protocol,            // IP protocol number
  localPort,           // local port, or the ICMP type for ICMP
  remotePort,          // remote port, or the ICMP code for ICMP
  localInterface,      // the interface the connection uses; at the forward layers, the one a packet came in by
  forwardInterface,    // the interface a forwarded packet leaves by
  sourceAddress,       // a forwarded packet's source
  destinationAddress,  // a forwarded packet's destination
  user,                // the process's token, matched against a security descriptor (SDDL)
};

struct WfpCondition {
  WfpField field;
  // Numbers: [low, high] (equal when low == high). The loopback flag carries no value.
  quint32 low = 0;
  quint32 high = 0;
  QHostAddress address;
  // With an address: the length of the network's prefix; -1 for the one address.
  int prefixLength = -1;
  QString path;
  // For `user`: a security descriptor whose DACL lets through the tokens that match.
  QString sddl;
  // An interface's LUID.
  quint64 luid = 0;
  bool operator==(const WfpCondition&) const = default;
};

struct WfpFilter {
  QString name;
  WfpLayer layer;
  bool permit = false;
  // Within our sublayer the heaviest matching filter decides: permits outweigh the block.
  quint8 weight = 0;
  // Conditions on different fields must all match; of those on the same field, any one.
  QList<WfpCondition> conditions;
  bool operator==(const WfpFilter&) const = default;
};

// The service SID of a Windows service ("NT SERVICE\\<name>"): S-1-5-80- and the SHA-1 of the
// name in capitals (UTF-16LE) as five numbers.
QString windowsServiceSid(const QString& serviceName);
// Tokens that may match the user condition of sing-box.exe's permit: an elevated administrator's
// (the token the elevated client hands its child) and the system's. An unelevated token holds the
// Administrators group for deny only, and a standard user's not at all, so their own copy of
// sing-box.exe does not pass. FWP_ACTRL_MATCH_FILTER is access right 1 ("CC").
inline const QString kElevatedEngineSddl = QStringLiteral("O:BAG:BAD:(A;;CC;;;BA)(A;;CC;;;SY)");
// The DNS Client service's token only, by its service SID.
QString resolverServiceSddl();

// Who the permits are for.
struct WfpOwners {
  // The client's own executable: the API host and DNS are for it alone.
  QString clientPath;
  // sing-box.exe: all of its traffic passes, from the tokens `engineUserSddl` lets through.
  QString enginePath;
  QString engineUserSddl = kElevatedEngineSddl;
  // svchost.exe hosting the DNS Client service (Dnscache): Windows sends the client's lookups
  // through it. Matched by the image and the service's own SID, not by the image alone, which
  // every service that svchost hosts shares.
  QString resolverServicePath;
  QString resolverUserSddl = resolverServiceSddl();
  // The tunnel interface's LUID; 0 while it does not exist (sing-box has not created it yet).
  quint64 tunnelLuid = 0;
  // The record stored as the provider's data.
  QString ownerRecord;
  bool operator==(const WfpOwners&) const = default;
};

// Sublayers of equal weight are evaluated in no defined order; sing-box's own strict route and
// other VPN clients take the highest weight, 0xFFFF, so ours is set just below it.
inline constexpr quint16 kWfpSublayerWeight = 0xFFF0;

bool isV6Layer(WfpLayer layer);
QString wfpLayerName(WfpLayer layer);

// The whole policy: a block at each of the six layers (connect, accept and forward, both
// families) and the permits that outweigh it.
QList<WfpFilter> wfpPlan(const Exceptions& exceptions, const WfpOwners& owners);

}  // namespace orvex::killswitch

#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <chrono>
#include <optional>

namespace orvex::helper {

// A proxy endpoint of a configuration: an outbound's tag, server and port.
struct LatencyTarget {
  QString tag;
  QString host;
  int port = 0;
  bool operator==(const LatencyTarget&) const = default;
};

// At most this many endpoints of one configuration are measured.
inline constexpr int kMaxLatencyTargets = 32;

// The endpoints of a sing-box configuration's outbounds (those with a "server" and a
// "server_port" in range), in order, at most kMaxLatencyTargets; none for text that is not a
// configuration.
QList<LatencyTarget> latencyTargets(const QString& configJson);

// The interface of the default route in /proc/net/route or /proc/net/ipv6_route text, leaving out
// loopback and the tunnel; empty when there is none.
QString defaultRouteInterface(const QByteArray& routeTable, bool v6);

// One TCP connect from a socket with `mark` (the engine's, so that neither the block nor the
// tunnel's rules take it) bound to the default route's interface: the milliseconds it took, or
// none when it fails or takes longer than `limit`.
QCoro::Task<std::optional<int>> markedConnect(QString host, int port, quint32 mark, std::chrono::milliseconds limit);

// Every target at once, `attempts` connects each (`limit` at most each), the smallest time of each.
QCoro::Task<QList<std::optional<int>>> measureOutsideTunnel(QList<LatencyTarget> targets, quint32 mark,
                                                            int attempts = 3,
                                                            std::chrono::milliseconds limit = std::chrono::milliseconds(1500));

}  // namespace orvex::helper

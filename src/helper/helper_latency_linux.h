#pragma once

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

// Every target at once, `attempts` connects each (`limit` at most each), the smallest time of each:
// from a socket with `mark` (the engine's, so that neither the block nor the tunnel's rules take
// it), bound to the interface probeInterfaceFor picks, as sing-box's own dialer would be.
QCoro::Task<QList<std::optional<int>>> measureOutsideTunnel(
    QList<LatencyTarget> targets, quint32 mark, int attempts = 3,
    std::chrono::milliseconds limit = std::chrono::milliseconds(1500));

}  // namespace orvex::helper

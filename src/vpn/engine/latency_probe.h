#pragma once

#include <QCoro/QCoroTask>
#include <QHostAddress>
#include <QString>

#include <chrono>
#include <optional>

namespace orvex {

// How a latency probe leaves the machine when it must not go through the tunnel: with the mark of
// the engine's own sockets (which the kill switch lets through for the client's user) and bound to
// the interface that carries the default route outside the tunnel, as sing-box's own dialer does.
// The address a probe of `host` connects to: the literal itself, else the first IPv4 answer of the
// system's resolver (else its first answer); none when the name does not resolve within 3 s.
QCoro::Task<std::optional<QHostAddress>> probeAddressOf(QString host);

struct ProbeRoute {
  // Linux: the routing mark; 0 for none.
  quint32 mark = 0;
  // Linux: the interface by name; empty: no binding.
  QString interfaceName;
  // Windows: the interface by index (IP_UNICAST_IF); 0: no binding.
  quint32 interfaceIndex = 0;
  // Windows: a probe the system will not bind to that interface measures nothing (the tunnel is up
  // and would carry it); otherwise it goes unbound.
  bool bindingRequired = false;
};

// Windows: the interface of the lowest-metric IPv4 default route that is not `tunnelAlias`'s (the
// physical one, which sing-box's own sockets use too); 0 when there is none.
quint32 physicalInterfaceIndex(const QString& tunnelAlias);

// Linux: the interface a probe of `destination` is bound to, as sing-box's own dialer picks it:
// none for a loopback address, the interface whose network holds the destination, else the
// default route's.
QString probeInterfaceFor(const QString& destination);

// Linux: the interface of the lowest-metric IPv4 (or IPv6) default route that is up in the main
// table of the network namespace this thread runs in, never loopback or the tunnel (whose default
// route lives in a table of its own); empty when there is none.
QString defaultRouteInterface(bool v6 = false);
// The same, read from text in the form of /proc/net/route (or /proc/net/ipv6_route).
QString defaultRouteInterfaceIn(const QByteArray& routeTable, bool v6 = false);

// A TCP connect to host:port on `route`, in whole milliseconds, or none when it fails or does not
// complete within `limit`. The connection is closed at once in both directions. A mark the
// process may not set is left off (the probe then goes without the kill switch's exception).
QCoro::Task<std::optional<int>> measureTcpConnectOutside(QString host, int port, std::chrono::milliseconds limit,
                                                         ProbeRoute route);

}  // namespace orvex

/*
 * Times a TCP handshake on a chosen route and finds the interface for such a route. The interface
 * comes from the attached networks first, then from the kernel's routing table, where the lowest
 * metric wins. The measurement resolves the host, prepares a non-blocking socket and starts the
 * connect, then suspends until either the socket notifier or the timer fires a shared OneShot. It
 * therefore needs a running event loop in its thread.
 */
#include "vpn/engine/latency_probe.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QNetworkInterface>
#include <QSocketNotifier>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>

#include "core/one_shot.h"
#include "vpn/engine/singbox_config.h"

namespace orvex {

QString defaultRouteInterfaceIn(const QByteArray& routeTable, bool v6) {
  QString best;
  // With a strict comparison against this, the first of two routes with equal metrics stays: of
  // 600, 100 and 100, the second is chosen.
  qint64 bestMetric = std::numeric_limits<qint64>::max();
  for (const QByteArray& line : routeTable.split('\n')) {
    // Columns are padded with tabs or runs of spaces; simplified() reduces these to single spaces
    // so that the field positions hold. The heading of the IPv4 table falls out below, since its
    // second field is no address.
    const QList<QByteArray> fields = line.simplified().split(' ');
    QByteArray name;
    QByteArray flagsField;
    qint64 metric = 0;
    bool metricRead = false;
    if (v6) {
      // dest destlen src srclen nexthop metric refcnt use flags iface
      if (fields.size() < 10 || fields.at(0) != QByteArray(32, '0') || fields.at(1) != "00") continue;
      // The IPv6 table writes metrics in hexadecimal, the IPv4 one in decimal: 00000400 here is
      // 1024.
      metric = qint64(fields.at(5).toULongLong(&metricRead, 16));
      flagsField = fields.at(8);
      name = fields.at(9);
    } else {
      // Iface Destination Gateway Flags RefCnt Use Metric Mask ...
      if (fields.size() < 8 || fields.at(1) != "00000000" || fields.at(7) != "00000000") continue;
      metric = fields.at(6).toLongLong(&metricRead);
      flagsField = fields.at(3);
      name = fields.at(0);
    }
    bool flagsRead = false;
    const uint flags = flagsField.toUInt(&flagsRead, 16);
    // RTF_UP
    if (!flagsRead || !(flags & 0x1) || !metricRead || metric >= bestMetric) continue;
    const QString interfaceName = QString::fromLatin1(name);
    // Skipped before bestMetric changes, so a low metric on the tunnel cannot hide the route
    // outside it.
    if (interfaceName == QStringLiteral("lo") || interfaceName == singbox::kInterfaceName) continue;
    bestMetric = metric;
    best = interfaceName;
  }
  return best;
}

QString defaultRouteInterface(bool v6) {
  // The thread's own view: a process whose threads sit in different namespaces sees the caller's.
  QFile routes(v6 ? QStringLiteral("/proc/thread-self/net/ipv6_route") : QStringLiteral("/proc/thread-self/net/route"));
  if (!routes.open(QIODevice::ReadOnly)) return {};
  return defaultRouteInterfaceIn(routes.read(1024 * 1024), v6);
}

QString probeInterfaceFor(const QString& destination) {
  const QHostAddress address(destination);
  // A host name is not resolved here; it gets the IPv4 default route's interface.
  if (address.isNull()) return defaultRouteInterface();
  if (address.isLoopback()) return {};
  for (const QNetworkInterface& candidate : QNetworkInterface::allInterfaces()) {
    if (!(candidate.flags() & QNetworkInterface::IsUp) || candidate.type() == QNetworkInterface::Loopback) continue;
    for (const QNetworkAddressEntry& entry : candidate.addressEntries())
      if (entry.prefixLength() > 0 && address.isInSubnet(entry.ip(), entry.prefixLength())) return candidate.name();
  }
  return defaultRouteInterface(address.protocol() == QAbstractSocket::IPv6Protocol);
}

// The parameters are taken by value so that they live in the coroutine's frame across the awaits.
QCoro::Task<std::optional<int>> measureTcpConnectOutside(QString host, int port, std::chrono::milliseconds limit,
                                                         ProbeRoute route) {
  if (port <= 0 || port > 65535) co_return std::nullopt;
  // Name resolution comes before the stopwatch and the timer start, so it counts neither in the
  // result nor against `limit`.
  const std::optional<QHostAddress> address = co_await probeAddressOf(host);
  if (!address) co_return std::nullopt;
  const bool v6 = address->protocol() == QAbstractSocket::IPv6Protocol;
  sockaddr_storage storage{};
  socklen_t length = 0;
  if (v6) {
    auto* in6 = reinterpret_cast<sockaddr_in6*>(&storage);
    in6->sin6_family = AF_INET6;
    in6->sin6_port = htons(quint16(port));
    const Q_IPV6ADDR bytes = address->toIPv6Address();
    std::memcpy(&in6->sin6_addr, bytes.c, sizeof(bytes.c));
    in6->sin6_scope_id = address->scopeId().toUInt();
    length = sizeof(sockaddr_in6);
  } else {
    auto* in4 = reinterpret_cast<sockaddr_in*>(&storage);
    in4->sin_family = AF_INET;
    in4->sin_port = htons(quint16(port));
    in4->sin_addr.s_addr = htonl(address->toIPv4Address());
    length = sizeof(sockaddr_in);
  }
  // Non-blocking, so that connect returns at once and the event loop keeps running.
  const int fd = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) co_return std::nullopt;
  // The mark and the binding must be set before connect, because they decide how its first packet
  // is routed.
  if (route.mark != 0) {
    const int mark = int(route.mark);
    ::setsockopt(fd, SOL_SOCKET, SO_MARK, &mark, sizeof(mark));
  }
  if (!route.interfaceName.isEmpty()) {
    const QByteArray name = route.interfaceName.toLatin1();
    ::setsockopt(fd, SOL_SOCKET, SO_BINDTODEVICE, name.constData(), socklen_t(name.size()));
  }
  // From here on, each way out calls this once to release the descriptor.
  auto close = [fd] {
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
  };

  QElapsedTimer stopwatch;
  stopwatch.start();
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&storage), length) == 0) {
    const qint64 elapsed = stopwatch.elapsed();
    close();
    co_return int(elapsed);
  }
  // EINPROGRESS means the handshake is under way; any other error, such as an unreachable network,
  // ends the probe now.
  if (errno != EINPROGRESS) {
    close();
    co_return std::nullopt;
  }
  // Declared before the notifier and the timer, so it is destroyed after them and their handlers
  // never hold a dangling pointer.
  auto settled = std::make_unique<OneShot>();
  OneShot* shot = settled.get();
  std::optional<qint64> elapsed;
  QSocketNotifier writable(qintptr(fd), QSocketNotifier::Write);
  // The time is read in the handler itself: the waiting coroutine resumes one event later.
  QObject::connect(&writable, &QSocketNotifier::activated, shot, [&elapsed, &stopwatch, shot, fd] {
    // Writability reported after the timeout must not turn an expired probe into a success.
    if (shot->fired()) return;
    int error = 0;
    socklen_t size = sizeof(error);
    // A socket also becomes writable when its connect fails. SO_ERROR tells the two apart: 0 is
    // connected, while a refusal leaves `elapsed` empty. Either way the shot fires, so a refusal
    // does not wait for the limit.
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0) elapsed = stopwatch.elapsed();
    shot->fire();
  });
  QTimer timer;
  timer.setSingleShot(true);
  timer.setTimerType(Qt::PreciseTimer);
  QObject::connect(&timer, &QTimer::timeout, shot, [shot] { shot->fire(); });
  timer.start(limit);
  co_await waitForShot(shot);
  timer.stop();
  // The notifier stops watching before the descriptor is closed, as the system may hand the same
  // number to another socket.
  writable.setEnabled(false);
  close();
  if (!elapsed) co_return std::nullopt;
  // 0 is a real result, a handshake of under a millisecond, and differs from none.
  co_return int(*elapsed);
}

}  // namespace orvex

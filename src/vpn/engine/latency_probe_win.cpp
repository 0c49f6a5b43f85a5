#include "vpn/engine/latency_probe.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QPointer>

// clang-format off
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <iphlpapi.h>
#include <netioapi.h>
// clang-format on

#include <atomic>
#include <cstring>
#include <limits>
#include <memory>
#include <thread>
#include <unordered_map>
#include <vector>

#include "core/logging.h"
#include "core/one_shot.h"

namespace orvex {

namespace {

// Each IPv4 interface's metric, from the adapters' list: GetIpInterfaceEntry would give it one
// interface at a time, but wine lacks it (the call aborts the process there).
std::unordered_map<quint32, quint64> interfaceMetrics() {
  std::unordered_map<quint32, quint64> metrics;
  ULONG size = 16 * 1024;
  std::vector<unsigned char> buffer;
  ULONG result = ERROR_BUFFER_OVERFLOW;
  for (int attempt = 0; attempt < 3 && result == ERROR_BUFFER_OVERFLOW; ++attempt) {
    buffer.resize(size);
    result = GetAdaptersAddresses(AF_INET,
                                  GAA_FLAG_SKIP_UNICAST | GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST |
                                      GAA_FLAG_SKIP_DNS_SERVER | GAA_FLAG_SKIP_FRIENDLY_NAME,
                                  nullptr, reinterpret_cast<PIP_ADAPTER_ADDRESSES>(buffer.data()), &size);
  }
  if (result != NO_ERROR) return metrics;
  for (auto* adapter = reinterpret_cast<PIP_ADAPTER_ADDRESSES>(buffer.data()); adapter; adapter = adapter->Next)
    if (adapter->IfIndex != 0) metrics[adapter->IfIndex] = adapter->Ipv4Metric;
  return metrics;
}

}  // namespace

quint32 physicalInterfaceIndex(const QString& tunnelAlias) {
  NET_LUID tunnelLuid{};
  NET_IFINDEX tunnelIndex = 0;
  const std::wstring alias = tunnelAlias.toStdWString();
  if (ConvertInterfaceAliasToLuid(alias.c_str(), &tunnelLuid) == NO_ERROR)
    ConvertInterfaceLuidToIndex(&tunnelLuid, &tunnelIndex);
  PMIB_IPFORWARD_TABLE2 table = nullptr;
  if (GetIpForwardTable2(AF_INET, &table) != NO_ERROR || !table) return 0;
  const std::unordered_map<quint32, quint64> metrics = interfaceMetrics();
  quint32 best = 0;
  quint64 bestMetric = std::numeric_limits<quint64>::max();
  for (ULONG i = 0; i < table->NumEntries; ++i) {
    const MIB_IPFORWARD_ROW2& row = table->Table[i];
    if (row.DestinationPrefix.PrefixLength != 0 || row.InterfaceIndex == tunnelIndex) continue;
    const auto found = metrics.find(row.InterfaceIndex);
    const quint64 interfaceMetric = found == metrics.end() ? 0 : found->second;
    const quint64 metric = quint64(row.Metric) + interfaceMetric;
    if (metric < bestMetric) {
      bestMetric = metric;
      best = row.InterfaceIndex;
    }
  }
  FreeMibTable(table);
  return best;
}

namespace {

// One connect attempt, start to end, blocking: run on a thread of its own. (A QSocketNotifier on
// the socket never fired under wine, and its wait held up the event loop's timers too.)
std::optional<qint64> connectOnce(sockaddr_storage storage, int length, bool v6, std::chrono::milliseconds limit,
                                  ProbeRoute route) {
  // Qt has started Winsock for its own sockets already; this keeps the count balanced.
  WSADATA data;
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return std::nullopt;
  const SOCKET socket = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (socket == INVALID_SOCKET) {
    WSACleanup();
    return std::nullopt;
  }
  auto close = [socket] {
    ::shutdown(socket, SD_BOTH);
    ::closesocket(socket);
    WSACleanup();
  };
  if (route.interfaceIndex != 0) {
    // The IPv4 option takes the index in network byte order, the IPv6 one in host order.
    int result = 0;
    if (v6) {
      const DWORD index = route.interfaceIndex;
      result = setsockopt(socket, IPPROTO_IPV6, IPV6_UNICAST_IF, reinterpret_cast<const char*>(&index), sizeof(index));
    } else {
      const DWORD index = htonl(route.interfaceIndex);
      result = setsockopt(socket, IPPROTO_IP, IP_UNICAST_IF, reinterpret_cast<const char*>(&index), sizeof(index));
    }
    if (result != 0) {
      const int error = WSAGetLastError();
      // Once a run: every server's every attempt would say the same.
      static std::atomic<bool> told{false};
      if (!told.exchange(true))
        qCWarning(lcEngine).noquote()
            << QStringLiteral("[latency] the system refused to bind the probe to interface %1 (error %2): %3")
                   .arg(route.interfaceIndex)
                   .arg(error)
                   .arg(route.bindingRequired
                            ? QStringLiteral("no figures while the tunnel is up, as a probe would measure the tunnel")
                            : QStringLiteral("measuring by the routing table, as the tunnel is down"));
      // Unbound, the probe would enter the tunnel and time the way to sing-box, not to the server.
      if (route.bindingRequired) {
        close();
        return std::nullopt;
      }
    }
  }
  u_long nonBlocking = 1;
  ioctlsocket(socket, FIONBIO, &nonBlocking);

  QElapsedTimer stopwatch;
  stopwatch.start();
  if (::connect(socket, reinterpret_cast<const sockaddr*>(&storage), length) == 0) {
    const qint64 elapsed = stopwatch.elapsed();
    close();
    return elapsed;
  }
  if (WSAGetLastError() != WSAEWOULDBLOCK) {
    close();
    return std::nullopt;
  }
  // Winsock reports a completed connect as writable and a failed one as an exception.
  fd_set writable;
  fd_set failed;
  FD_ZERO(&writable);
  FD_ZERO(&failed);
  FD_SET(socket, &writable);
  FD_SET(socket, &failed);
  const long long micros = std::chrono::duration_cast<std::chrono::microseconds>(limit).count();
  timeval wait{long(micros / 1000000), long(micros % 1000000)};
  const int ready = ::select(0, nullptr, &writable, &failed, &wait);
  std::optional<qint64> elapsed;
  if (ready > 0 && FD_ISSET(socket, &writable) && !FD_ISSET(socket, &failed)) {
    const qint64 measured = stopwatch.elapsed();
    int error = 0;
    int size = sizeof(error);
    if (getsockopt(socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size) == 0 && error == 0)
      elapsed = measured;
  }
  close();
  return elapsed;
}

}  // namespace

QCoro::Task<std::optional<int>> measureTcpConnectOutside(QString host, int port, std::chrono::milliseconds limit,
                                                         ProbeRoute route) {
  if (port <= 0 || port > 65535) co_return std::nullopt;
  const std::optional<QHostAddress> address = co_await probeAddressOf(host);
  if (!address) co_return std::nullopt;
  const bool v6 = address->protocol() == QAbstractSocket::IPv6Protocol;
  sockaddr_storage storage{};
  int length = 0;
  if (v6) {
    auto* in6 = reinterpret_cast<sockaddr_in6*>(&storage);
    in6->sin6_family = AF_INET6;
    in6->sin6_port = htons(u_short(port));
    const Q_IPV6ADDR bytes = address->toIPv6Address();
    std::memcpy(&in6->sin6_addr, bytes.c, sizeof(bytes.c));
    length = int(sizeof(sockaddr_in6));
  } else {
    auto* in4 = reinterpret_cast<sockaddr_in*>(&storage);
    in4->sin_family = AF_INET;
    in4->sin_port = htons(u_short(port));
    in4->sin_addr.s_addr = htonl(address->toIPv4Address());
    length = int(sizeof(sockaddr_in));
  }

  // The attempt owns its socket and ends by itself within the limit; the answer comes back to
  // this thread's event loop, and is dropped if the waiting task went away meanwhile.
  struct Answer {
    std::optional<qint64> elapsed;
    QPointer<OneShot> shot;
  };
  auto settled = std::make_unique<OneShot>();
  auto answer = std::make_shared<Answer>();
  answer->shot = settled.get();
  QObject* home = QCoreApplication::instance();
  if (!home) co_return std::nullopt;
  std::thread([answer, home, storage, length, v6, limit, route] {
    const std::optional<qint64> elapsed = connectOnce(storage, length, v6, limit, route);
    QMetaObject::invokeMethod(
        home,
        [answer, elapsed] {
          answer->elapsed = elapsed;
          if (answer->shot) answer->shot->fire();
        },
        Qt::QueuedConnection);
  }).detach();
  co_await waitForShot(settled.get());
  if (!answer->elapsed) co_return std::nullopt;
  co_return int(*answer->elapsed);
}

}  // namespace orvex

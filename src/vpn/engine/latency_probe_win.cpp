#include "vpn/engine/latency_probe.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QHostInfo>
#include <QSocketNotifier>
#include <QTimer>

// clang-format off
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <iphlpapi.h>
#include <netioapi.h>
// clang-format on

#include <cstring>
#include <limits>
#include <memory>

#include "core/one_shot.h"

namespace orvex {

quint32 physicalInterfaceIndex(const QString& tunnelAlias) {
  NET_LUID tunnelLuid{};
  NET_IFINDEX tunnelIndex = 0;
  const std::wstring alias = tunnelAlias.toStdWString();
  if (ConvertInterfaceAliasToLuid(alias.c_str(), &tunnelLuid) == NO_ERROR)
    ConvertInterfaceLuidToIndex(&tunnelLuid, &tunnelIndex);
  PMIB_IPFORWARD_TABLE2 table = nullptr;
  if (GetIpForwardTable2(AF_INET, &table) != NO_ERROR || !table) return 0;
  quint32 best = 0;
  quint64 bestMetric = std::numeric_limits<quint64>::max();
  for (ULONG i = 0; i < table->NumEntries; ++i) {
    const MIB_IPFORWARD_ROW2& row = table->Table[i];
    if (row.DestinationPrefix.PrefixLength != 0 || row.InterfaceIndex == tunnelIndex) continue;
    MIB_IPINTERFACE_ROW entry{};
    entry.Family = AF_INET;
    entry.InterfaceIndex = row.InterfaceIndex;
    const quint64 interfaceMetric = GetIpInterfaceEntry(&entry) == NO_ERROR ? entry.Metric : 0;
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

QCoro::Task<std::optional<QHostAddress>> addressOf(QString host) {
  const QHostAddress literal(host);
  if (!literal.isNull()) co_return literal;
  auto settled = std::make_unique<OneShot>();
  OneShot* shot = settled.get();
  auto found = std::make_shared<std::optional<QHostAddress>>();
  QHostInfo::lookupHost(host, shot, [shot, found](const QHostInfo& info) {
    for (const QHostAddress& address : info.addresses())
      if (address.protocol() == QAbstractSocket::IPv4Protocol) {
        *found = address;
        break;
      }
    if (!*found && !info.addresses().isEmpty()) *found = info.addresses().first();
    shot->fire();
  });
  co_await waitForShot(shot);
  co_return *found;
}

}  // namespace

QCoro::Task<std::optional<int>> measureTcpConnectOutside(QString host, int port, std::chrono::milliseconds limit,
                                                         ProbeRoute route) {
  if (port <= 0 || port > 65535) co_return std::nullopt;
  const std::optional<QHostAddress> address = co_await addressOf(host);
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
  // Qt has started Winsock for its own sockets already; this keeps the count balanced.
  WSADATA data;
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) co_return std::nullopt;
  const SOCKET socket = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (socket == INVALID_SOCKET) {
    WSACleanup();
    co_return std::nullopt;
  }
  u_long nonBlocking = 1;
  ioctlsocket(socket, FIONBIO, &nonBlocking);
  if (route.interfaceIndex != 0) {
    // The IPv4 option takes the index in network byte order, the IPv6 one in host order.
    if (v6) {
      const DWORD index = route.interfaceIndex;
      setsockopt(socket, IPPROTO_IPV6, IPV6_UNICAST_IF, reinterpret_cast<const char*>(&index), sizeof(index));
    } else {
      const DWORD index = htonl(route.interfaceIndex);
      setsockopt(socket, IPPROTO_IP, IP_UNICAST_IF, reinterpret_cast<const char*>(&index), sizeof(index));
    }
  }
  auto close = [socket] {
    ::shutdown(socket, SD_BOTH);
    ::closesocket(socket);
    WSACleanup();
  };

  QElapsedTimer stopwatch;
  stopwatch.start();
  if (::connect(socket, reinterpret_cast<const sockaddr*>(&storage), length) == 0) {
    const qint64 elapsed = stopwatch.elapsed();
    close();
    co_return int(elapsed);
  }
  if (WSAGetLastError() != WSAEWOULDBLOCK) {
    close();
    co_return std::nullopt;
  }
  auto settled = std::make_unique<OneShot>();
  OneShot* shot = settled.get();
  std::optional<qint64> elapsed;
  QSocketNotifier writable(qintptr(socket), QSocketNotifier::Write);
  QSocketNotifier failed(qintptr(socket), QSocketNotifier::Exception);
  // The time is read in the handler itself: the waiting coroutine resumes one event later.
  QObject::connect(&writable, &QSocketNotifier::activated, shot, [&elapsed, &stopwatch, shot, socket] {
    if (shot->fired()) return;
    int error = 0;
    int size = sizeof(error);
    if (getsockopt(socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size) == 0 && error == 0)
      elapsed = stopwatch.elapsed();
    shot->fire();
  });
  QObject::connect(&failed, &QSocketNotifier::activated, shot, [shot] { shot->fire(); });
  QTimer timer;
  timer.setSingleShot(true);
  timer.setTimerType(Qt::PreciseTimer);
  QObject::connect(&timer, &QTimer::timeout, shot, [shot] { shot->fire(); });
  timer.start(limit);
  co_await waitForShot(shot);
  timer.stop();
  writable.setEnabled(false);
  failed.setEnabled(false);
  close();
  if (!elapsed) co_return std::nullopt;
  co_return int(*elapsed);
}

}  // namespace orvex

#include "helper/helper_latency_linux.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QHostInfo>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>

#include "core/bounded_json.h"
#include "core/one_shot.h"
#include "vpn/engine/singbox_config.h"

namespace orvex::helper {

namespace {

class AddressLookup : public OneShot {
 public:
  using OneShot::OneShot;
  QList<QHostAddress> addresses;
};

// Closes the descriptor however the wait ends.
struct Descriptor {
  int fd = -1;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

QCoro::Task<std::optional<QHostAddress>> resolve(QString host) {
  const QHostAddress literal(host);
  if (!literal.isNull()) co_return literal;
  QPointer<AddressLookup> lookup = new AddressLookup();
  AddressLookup* target = lookup.data();
  QHostInfo::lookupHost(host, target, [target](const QHostInfo& info) {
    target->addresses = info.addresses();
    target->fire();
  });
  QTimer::singleShot(std::chrono::seconds(3), target, &OneShot::fire);
  co_await waitForShot(target);
  const QList<QHostAddress> found = target->addresses;
  target->deleteLater();
  if (found.isEmpty()) co_return std::nullopt;
  co_return found.first();
}

}  // namespace

QList<LatencyTarget> latencyTargets(const QString& configJson) {
  QList<LatencyTarget> targets;
  const std::optional<nlohmann::ordered_json> config = parseBoundedJson(configJson.toStdString());
  if (!config || !config->is_object()) return targets;
  const auto outbounds = config->find("outbounds");
  if (outbounds == config->end() || !outbounds->is_array()) return targets;
  for (const auto& outbound : *outbounds) {
    if (targets.size() >= kMaxLatencyTargets) break;
    if (!outbound.is_object()) continue;
    // Groups and the built-in outbounds name no proxy of their own.
    const std::string type = outbound.value("type", std::string());
    if (type == "selector" || type == "urltest" || type == "direct" || type == "block" || type == "dns") continue;
    const auto tag = outbound.find("tag");
    const auto server = outbound.find("server");
    const auto port = outbound.find("server_port");
    if (tag == outbound.end() || server == outbound.end() || port == outbound.end()) continue;
    if (!tag->is_string() || !server->is_string() || !port->is_number_integer()) continue;
    if (*port < 1 || *port > 65535 || server->get<std::string>().empty()) continue;
    targets.append({QString::fromStdString(tag->get<std::string>()), QString::fromStdString(server->get<std::string>()),
                    port->get<int>()});
  }
  return targets;
}

QString defaultRouteInterface(const QByteArray& routeTable, bool v6) {
  QString best;
  qulonglong bestMetric = ~0ull;
  for (const QByteArray& rawLine : routeTable.split('\n')) {
    const QList<QByteArray> fields = rawLine.simplified().split(' ');
    QByteArray name;
    qulonglong metric = 0;
    bool ok = false;
    if (v6) {
      // dest destlen src srclen nexthop metric refcnt use flags iface
      if (fields.size() < 10 || fields.at(0) != QByteArray(32, '0') || fields.at(1) != "00") continue;
      metric = fields.at(5).toULongLong(&ok, 16);
      name = fields.at(9);
    } else {
      // Iface Destination Gateway Flags RefCnt Use Metric Mask ...
      if (fields.size() < 8 || fields.at(1) != "00000000" || fields.at(7) != "00000000") continue;
      metric = fields.at(6).toULongLong(&ok);
      name = fields.at(0);
    }
    const QString interface = QString::fromLatin1(name);
    if (!ok || interface == QStringLiteral("lo") || interface == singbox::kInterfaceName) continue;
    if (metric < bestMetric) {
      bestMetric = metric;
      best = interface;
    }
  }
  return best;
}

QCoro::Task<std::optional<int>> markedConnect(QString host, int port, quint32 mark, std::chrono::milliseconds limit) {
  const std::optional<QHostAddress> address = co_await resolve(host);
  if (!address || port < 1 || port > 65535) co_return std::nullopt;
  const bool v6 = address->protocol() == QAbstractSocket::IPv6Protocol;
  Descriptor socket{::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)};
  if (socket.fd < 0) co_return std::nullopt;
  // Without the right to mark (a helper run as a user, for the demo) the connect still measures.
  ::setsockopt(socket.fd, SOL_SOCKET, SO_MARK, &mark, sizeof mark);
  QFile routes(v6 ? QStringLiteral("/proc/net/ipv6_route") : QStringLiteral("/proc/net/route"));
  // A loopback endpoint (the demo's) is reached on loopback, never through the default route.
  if (!address->isLoopback() && routes.open(QIODevice::ReadOnly)) {
    const QByteArray interface = defaultRouteInterface(routes.read(256 * 1024), v6).toLatin1();
    if (!interface.isEmpty())
      ::setsockopt(socket.fd, SOL_SOCKET, SO_BINDTODEVICE, interface.constData(), socklen_t(interface.size()));
  }
  sockaddr_storage storage{};
  socklen_t length = 0;
  if (v6) {
    auto* in6 = reinterpret_cast<sockaddr_in6*>(&storage);
    in6->sin6_family = AF_INET6;
    in6->sin6_port = htons(quint16(port));
    const Q_IPV6ADDR raw = address->toIPv6Address();
    std::memcpy(&in6->sin6_addr, &raw, sizeof raw);
    in6->sin6_scope_id = address->scopeId().toUInt();
    length = sizeof *in6;
  } else {
    auto* in4 = reinterpret_cast<sockaddr_in*>(&storage);
    in4->sin_family = AF_INET;
    in4->sin_port = htons(quint16(port));
    in4->sin_addr.s_addr = htonl(address->toIPv4Address());
    length = sizeof *in4;
  }
  QElapsedTimer clock;
  clock.start();
  if (::connect(socket.fd, reinterpret_cast<sockaddr*>(&storage), length) == 0) co_return int(clock.elapsed());
  if (errno != EINPROGRESS) co_return std::nullopt;
  auto done = std::make_unique<OneShot>();
  OneShot* shot = done.get();
  QSocketNotifier writable(qintptr(socket.fd), QSocketNotifier::Write);
  QObject::connect(&writable, &QSocketNotifier::activated, shot, &OneShot::fire);
  QTimer deadline;
  deadline.setSingleShot(true);
  QObject::connect(&deadline, &QTimer::timeout, shot, &OneShot::fire);
  deadline.start(limit);
  co_await waitForShot(shot);
  writable.setEnabled(false);
  int error = 0;
  socklen_t errorLength = sizeof error;
  if (!deadline.isActive() || ::getsockopt(socket.fd, SOL_SOCKET, SO_ERROR, &error, &errorLength) != 0 || error != 0)
    co_return std::nullopt;
  co_return int(clock.elapsed());
}

namespace {
QCoro::Task<std::optional<int>> bestOf(LatencyTarget target, quint32 mark, int attempts, std::chrono::milliseconds limit) {
  std::optional<int> best;
  for (int attempt = 0; attempt < attempts; ++attempt) {
    const std::optional<int> time = co_await markedConnect(target.host, target.port, mark, limit);
    if (time && (!best || *time < *best)) best = time;
  }
  co_return best;
}
}  // namespace

QCoro::Task<QList<std::optional<int>>> measureOutsideTunnel(QList<LatencyTarget> targets, quint32 mark, int attempts,
                                                            std::chrono::milliseconds limit) {
  // Tasks start at once; awaiting them in order still lets them all run together.
  std::vector<QCoro::Task<std::optional<int>>> running;
  running.reserve(size_t(targets.size()));
  for (const LatencyTarget& target : targets) running.push_back(bestOf(target, mark, attempts, limit));
  QList<std::optional<int>> times;
  for (auto& task : running) times.append(co_await task);
  co_return times;
}

}  // namespace orvex::helper

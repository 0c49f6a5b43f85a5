#include "helper/helper_latency_linux.h"

#include <vector>

#include "core/bounded_json.h"
#include "core/one_shot.h"
#include "vpn/engine/latency_probe.h"

namespace orvex::helper {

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

namespace {
QCoro::Task<std::optional<int>> bestOf(LatencyTarget target, quint32 mark, int attempts,
                                       std::chrono::milliseconds limit) {
  std::optional<int> best;
  // Bound as sing-box's own dialer would be: the probe takes the path the tunnel's packets take.
  const ProbeRoute route{mark, probeInterfaceFor(target.host)};
  for (int attempt = 0; attempt < attempts; ++attempt) {
    // The task is named before it is awaited: GCC 12 frees temporaries of a co_await's operand twice.
    QCoro::Task<std::optional<int>> probe = measureTcpConnectOutside(target.host, target.port, limit, route);
    const std::optional<int> time = co_await std::move(probe);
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

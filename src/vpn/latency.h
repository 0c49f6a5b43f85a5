#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

namespace orvex {

// The time a TCP connect to host:port takes, in whole milliseconds, or none when it fails or does
// not complete within `limit`. The connection is closed at once.
QCoro::Task<std::optional<int>> measureTcpConnect(QString host, int port, std::chrono::milliseconds limit);

// One measurement, as measureTcpConnect takes it.
using ConnectMeasure = std::function<QCoro::Task<std::optional<int>>(QString, int, std::chrono::milliseconds)>;

// Three connects one after the other, 1.5 s at most each; the smallest time, or none.
QCoro::Task<std::optional<int>> probeLatency(QString host, int port);
// The same, each connect measured by `measure`.
QCoro::Task<std::optional<int>> probeLatency(QString host, int port, ConnectMeasure measure);

// Where the servers screen gets its options and measurements: the VPN service's selector options,
// prefetchServers and pingServerTag.
struct LatencySource {
  std::function<QStringList()> selectorOptions;
  std::function<QCoro::Task<>()> prefetchServers;
  std::function<QCoro::Task<std::optional<int>>(QString tag)> pingServerTag;

  bool isComplete() const { return selectorOptions && prefetchServers && pingServerTag; }
};

}  // namespace orvex

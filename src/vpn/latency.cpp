#include "vpn/latency.h"

#include <QElapsedTimer>
#include <QHostInfo>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

#include "core/one_shot.h"
#include "vpn/engine/latency_probe.h"
#include "vpn/engine/vpn_engine.h"

namespace orvex {

QCoro::Task<std::optional<QHostAddress>> probeAddressOf(QString host) {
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
  // A name that never settles measures nothing rather than holding the probe.
  QTimer::singleShot(std::chrono::seconds(3), shot, &OneShot::fire);
  co_await waitForShot(shot);
  co_return *found;
}

QCoro::Task<std::optional<int>> measureTcpConnect(QString host, int port, std::chrono::milliseconds limit) {
  if (port <= 0 || port > 65535) co_return std::nullopt;
  auto socket = std::make_unique<QTcpSocket>();
  // QCoro's connectToHost waits out its whole time-out on a refused port, so the first of
  // "connected", "failed" and the limit settles the attempt here.
  auto settled = std::make_unique<OneShot>();
  QElapsedTimer stopwatch;
  std::optional<qint64> elapsed;
  OneShot* shot = settled.get();
  // The time is read in the handler itself: the waiting coroutine resumes one event later.
  QObject::connect(socket.get(), &QTcpSocket::connected, shot, [&elapsed, &stopwatch, shot] {
    if (!shot->fired()) elapsed = stopwatch.elapsed();
    shot->fire();
  });
  QObject::connect(socket.get(), &QTcpSocket::errorOccurred, shot, [shot] { shot->fire(); });
  QTimer timer;
  timer.setSingleShot(true);
  timer.setTimerType(Qt::PreciseTimer);
  QObject::connect(&timer, &QTimer::timeout, shot, [shot] { shot->fire(); });

  stopwatch.start();
  timer.start(limit);
  socket->connectToHost(host, quint16(port));
  co_await waitForShot(shot);
  timer.stop();
  socket->disconnect(shot);
  socket->abort();
  if (!elapsed) co_return std::nullopt;
  co_return int(*elapsed);
}

QCoro::Task<std::optional<int>> VpnEngine::measureConnect(QString host, int port, std::chrono::milliseconds limit) {
  return measureTcpConnect(std::move(host), port, limit);
}

QCoro::Task<std::optional<int>> probeLatency(QString host, int port) {
  return probeLatency(std::move(host), port, measureTcpConnect);
}

QCoro::Task<std::optional<int>> probeLatency(QString host, int port, ConnectMeasure measure) {
  std::optional<int> best;
  for (int attempt = 0; attempt < 3; ++attempt) {
    const auto measured = co_await measure(host, port, std::chrono::milliseconds(1500));
    if (measured && (!best || *measured < *best)) best = measured;
  }
  co_return best;
}

}  // namespace orvex

/*
 * Measures the latency of the selector's options in batches and keeps the latest result for each
 * tag. A start fetches the options if there are none, applies the minimum interval and launches a
 * pass; a forced pass skips both steps. Each result goes through _store, which updates the map and
 * signals it. The object can be destroyed while a coroutine is suspended, so the coroutines hold a
 * QPointer to it and a copy of the source, and test the pointer before using members again.
 */
#include "screens/servers/servers_measurement.h"

#include <vector>

#include "core/async.h"
#include "core/logging.h"
#include "core/qml_registry.h"

namespace orvex {

ServersMeasurement::ServersMeasurement(QObject* parent) : ServersMeasurement(LatencySource{}, parent) {}

ServersMeasurement::ServersMeasurement(LatencySource source, QObject* parent)
    : QObject(parent), _source(std::move(source)) {}

void ServersMeasurement::classBegin() {
  const QmlServices* services = QmlServices::of(this);
  if (const LatencySource* source = services ? services->value<LatencySource>() : nullptr;
      source && !_source.isComplete())
    _source = *source;
}

QVariantMap ServersMeasurement::latencies() const {
  QVariantMap map;
  for (auto it = _latencies.cbegin(); it != _latencies.cend(); ++it) {
    // A failed measurement is put in the map as null, so QML can tell it from a tag that has no
    // key.
    map.insert(it.key(), it.value() ? QVariant(*it.value()) : QVariant::fromValue(nullptr));
  }
  return map;
}

std::optional<std::optional<int>> ServersMeasurement::latencyFor(const QString& selectorTag) const {
  const auto it = _latencies.constFind(selectorTag);
  if (it == _latencies.cend()) return std::nullopt;
  return it.value();
}

int ServersMeasurement::rowLatency(const QString& selectorTag, int madeUp) const {
  if (selectorTag.isEmpty()) return madeUp;
  const auto stored = latencyFor(selectorTag);
  // The outer optional says whether the tag was measured, the inner one whether that succeeded.
  // Both must hold a value.
  return stored && *stored ? **stored : madeUp;
}

void ServersMeasurement::start() {
  startWithoutWaiting(runStart(), QStringLiteral("[ServersScreen] start"));
}

void ServersMeasurement::forceMeasure() {
  // Recording the time here makes a start() within the next 300 seconds skip its own pass.
  _lastPassAt = _now();
  startWithoutWaiting(measureAll(), QStringLiteral("[ServersScreen] measureAll"));
}

QCoro::Task<> ServersMeasurement::runStart() {
  const QPointer<ServersMeasurement> self(this);
  const LatencySource source = _source;
  if (!source.isComplete()) {
    qCWarning(lcUi).noquote() << "[ServersScreen] no latency source; nothing is measured";
    co_return;
  }
  if (source.selectorOptions().isEmpty()) {
    try {
      co_await source.prefetchServers();
    } catch (const std::exception& e) {
      // The screen then lists every group with made-up latencies.
      qCWarning(lcUi).noquote() << "[ServersScreen] prefetch failed:" << e.what();
    }
  }
  if (!self) co_return;
  // The clock is read after the prefetch, so the time spent waiting counts towards the interval.
  // At 299 seconds since the last pass nothing starts; at 300 a new one does.
  const auto now = self->_now();
  if (self->_lastPassAt && now - *self->_lastPassAt < kPassInterval) co_return;
  self->_lastPassAt = now;
  startWithoutWaiting(self->measureAll(), QStringLiteral("[ServersScreen] measureAll"));
}

QCoro::Task<> ServersMeasurement::measureAll() {
  const QPointer<ServersMeasurement> self(this);
  const LatencySource source = _source;
  if (!source.isComplete()) co_return;
  const QStringList options = source.selectorOptions();
  // A count rather than a flag, because a forced pass may overlap a running one; measuring() stays
  // true until the last of them ends.
  _setPassesRunning(_passesRunning + 1);
  for (qsizetype first = 0; first < options.size(); first += kBatchSize) {
    if (!self) co_return;
    // Tasks start at once, so the whole batch measures in parallel; the next batch waits for all.
    std::vector<QCoro::Task<>> batch;
    // mid() stops at the end of the list, so ten tags give batches of 4, 4 and 2.
    for (const QString& tag : options.mid(first, kBatchSize)) batch.push_back(_measureOne(self, source, tag));
    for (QCoro::Task<>& measurement : batch) co_await std::move(measurement);
  }
  if (self) self->_setPassesRunning(self->_passesRunning - 1);
}

// Static and with parameters by value, so the coroutine frame owns what it needs after the object
// is gone. Exceptions end here, and one failed tag does not break off the batch.
QCoro::Task<> ServersMeasurement::_measureOne(QPointer<ServersMeasurement> self, LatencySource source, QString tag) {
  std::optional<int> latency;
  try {
    latency = co_await source.pingServerTag(tag);
  } catch (const std::exception& e) {
    qCWarning(lcUi).noquote() << "[ServersScreen] measuring" << tag << "failed:" << e.what();
  } catch (...) {
    qCWarning(lcUi).noquote() << "[ServersScreen] measuring" << tag << "failed";
  }
  if (self) self->_store(tag, latency);
}

void ServersMeasurement::_store(const QString& tag, std::optional<int> latency) {
  // Insert replaces an earlier figure, even with none after a failure. It precedes the signals so
  // that their receivers read the new value.
  _latencies.insert(tag, latency);
  Q_EMIT latencyMeasured(tag);
  Q_EMIT latenciesChanged();
}

void ServersMeasurement::_setPassesRunning(int count) {
  const bool was = measuring();
  _passesRunning = count;
  if (was != measuring()) Q_EMIT measuringChanged();
}

}  // namespace orvex

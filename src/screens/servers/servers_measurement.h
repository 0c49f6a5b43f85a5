#pragma once

#include <QtQml/qqmlparserstatus.h>
#include <QtQml/qqmlregistration.h>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <chrono>
#include <functional>
#include <optional>

#include "vpn/latency.h"

namespace orvex {

// The servers screen's latency passes. It lives as long as the screen: its map of latencies
// starts empty, and a pass stops between batches once the screen is gone.
class ServersMeasurement : public QObject, public QQmlParserStatus {
  Q_OBJECT
  Q_INTERFACES(QQmlParserStatus)
  QML_ELEMENT
  // selector tag -> latency in ms, or null when the last measurement failed.
  Q_PROPERTY(QVariantMap latencies READ latencies NOTIFY latenciesChanged)
  Q_PROPERTY(bool measuring READ measuring NOTIFY measuringChanged)

 public:
  static constexpr int kBatchSize = 4;
  static constexpr std::chrono::seconds kPassInterval{300};
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  // Made by QML: measures through the source provided to its engine.
  explicit ServersMeasurement(QObject* parent = nullptr);
  ServersMeasurement(LatencySource source, QObject* parent = nullptr);

  void classBegin() override;
  void componentComplete() override {}

  void setSource(LatencySource source) { _source = std::move(source); }
  void setClock(Clock clock) { _clock = std::move(clock); }

  QVariantMap latencies() const;
  bool measuring() const { return _passesRunning > 0; }
  // The stored result for a selector tag: absent when not measured in this screen's life, a
  // present none when the measurement failed.
  std::optional<std::optional<int>> latencyFor(const QString& selectorTag) const;

  // After the screen's first frame: fetch the options when none are known, then start a pass
  // unless one began less than 300 seconds ago.
  Q_INVOKABLE void start();
  // The refresh button: a new pass now, whatever the time of the last one.
  Q_INVOKABLE void forceMeasure();
  // The latency a row shows: this screen's measurement for `selectorTag` when it has one that did
  // not fail, otherwise `madeUp` (VpnService.pingFor of the entry).
  Q_INVOKABLE int rowLatency(const QString& selectorTag, int madeUp) const;

  // The same as tasks: `runStart` finishes when the start steps are done (the pass it starts runs
  // on); `measureAll` when every batch has.
  QCoro::Task<> runStart();
  QCoro::Task<> measureAll();

 Q_SIGNALS:
  void latenciesChanged();
  void measuringChanged();
  void latencyMeasured(const QString& tag);

 private:
  static QCoro::Task<> _measureOne(QPointer<ServersMeasurement> self, LatencySource source, QString tag);
  void _store(const QString& tag, std::optional<int> latency);
  void _setPassesRunning(int count);
  std::chrono::steady_clock::time_point _now() const { return _clock ? _clock() : std::chrono::steady_clock::now(); }

  LatencySource _source;
  Clock _clock;
  QHash<QString, std::optional<int>> _latencies;
  std::optional<std::chrono::steady_clock::time_point> _lastPassAt;
  int _passesRunning = 0;
};

}  // namespace orvex

#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>

namespace orvex {

// Two clocks of the system: one that stands still while the machine sleeps and one that does
// not. Their difference grows by the time spent asleep.
struct SystemClocks {
  qint64 awakeMs = 0;
  qint64 sinceBootMs = 0;
};
SystemClocks readSystemClocks();

// Tells when the machine has woken from sleep or the network has changed, so that the client can
// re-sync with the engine at once instead of at its next poll.
class SystemResumeWatch : public QObject {
  Q_OBJECT

 public:
  static constexpr std::chrono::seconds kCheckPeriod{10};
  // Timer slack and a busy machine stay far below this; a real sleep is longer.
  static constexpr qint64 kSleptThresholdMs = 5000;

  using ClockReader = std::function<SystemClocks()>;
  explicit SystemResumeWatch(ClockReader clocks = &readSystemClocks, QObject* parent = nullptr);

  // Starts the periodic check and, where the system offers one, the network information backend.
  void start();
  // Compares the clocks with the last check; emits resumed() after a sleep. The timer calls it.
  void check();

 Q_SIGNALS:
  void resumed();
  void networkChanged();

 private:
  ClockReader _clocks;
  std::optional<SystemClocks> _last;
  QTimer _timer;
};

}  // namespace orvex

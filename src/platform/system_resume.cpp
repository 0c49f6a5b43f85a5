/*
 * Polls two clocks on a timer and reports a sleep when one has run ahead of the other, and passes
 * on network reachability changes where Qt has a backend.
 */
#include "platform/system_resume.h"

#include <QNetworkInformation>

#include "core/logging.h"

namespace orvex {

SystemResumeWatch::SystemResumeWatch(ClockReader clocks, QObject* parent)
    : QObject(parent), _clocks(std::move(clocks)) {
  _timer.setInterval(kCheckPeriod);
  _timer.setTimerType(Qt::VeryCoarseTimer);
  connect(&_timer, &QTimer::timeout, this, &SystemResumeWatch::check);
}

void SystemResumeWatch::start() {
  check();
  _timer.start();
  if (QNetworkInformation::loadDefaultBackend()) {
    connect(QNetworkInformation::instance(), &QNetworkInformation::reachabilityChanged, this, [this] {
      qCInfo(lcPlatform).noquote() << "[SystemResumeWatch] network reachability changed";
      Q_EMIT networkChanged();
    });
  } else {
    qCInfo(lcPlatform).noquote() << "[SystemResumeWatch] no network information backend; sleep is still noticed";
  }
}

void SystemResumeWatch::check() {
  const SystemClocks now = _clocks();
  // Stored on every check, so one sleep is reported once.
  const std::optional<SystemClocks> last = std::exchange(_last, now);
  if (!last) return;
  // If sinceBootMs grew by 70000 and awakeMs by 10000, slept is 60000; a late timer moves both
  // alike and cancels out.
  const qint64 slept = (now.sinceBootMs - last->sinceBootMs) - (now.awakeMs - last->awakeMs);
  if (slept < kSleptThresholdMs) return;
  qCInfo(lcPlatform).noquote() << "[SystemResumeWatch] woke after about" << slept / 1000 << "s asleep";
  Q_EMIT resumed();
}

}  // namespace orvex

#include "vpn/reconnect.h"

namespace orvex {

std::chrono::milliseconds ReconnectSchedule::delayBefore(int attempt) const {
  if (attempt >= 1 && std::size_t(attempt) <= delays.size()) return delays[std::size_t(attempt) - 1];
  if (attempt < 1 && !delays.empty()) return delays.front();
  return steady;
}

void ReconnectPolicy::tunnelUp(Clock::time_point now) {
  _upAt = now;
}

ReconnectPolicy::Decision ReconnectPolicy::dropped(Clock::time_point now) {
  const bool quick = _upAt && now - *_upAt < _schedule.quickDropWindow;
  _upAt.reset();
  if (quick) {
    ++_quickDrops;
  } else {
    // A session that held is a fresh start: the back-off begins again at its first wait.
    _quickDrops = 0;
    _attempt = 0;
  }
  if (quick && _quickDrops >= _schedule.quickDropsToStop) return {Verdict::stopRepeating, {}, _attempt};
  return _next();
}

ReconnectPolicy::Decision ReconnectPolicy::attemptFailed(bool refused) {
  if (refused) return {Verdict::stopRefused, {}, _attempt};
  return _next();
}

void ReconnectPolicy::reset() {
  _upAt.reset();
  _attempt = 0;
  _quickDrops = 0;
}

ReconnectPolicy::Decision ReconnectPolicy::_next() {
  ++_attempt;
  return {Verdict::retry, _schedule.delayBefore(_attempt), _attempt};
}

Reconnector::Reconnector(QObject* parent) : QObject(parent) {
  _timer.setSingleShot(true);
  connect(&_timer, &QTimer::timeout, this, &Reconnector::attemptDue);
}

void Reconnector::tunnelUp() {
  _policy.tunnelUp(ReconnectPolicy::Clock::now());
  _timer.stop();
  _setActive(false);
}

ReconnectPolicy::Decision Reconnector::dropped() {
  const ReconnectPolicy::Decision decision = _policy.dropped(ReconnectPolicy::Clock::now());
  _follow(decision);
  return decision;
}

ReconnectPolicy::Decision Reconnector::attemptFailed(bool refused) {
  const ReconnectPolicy::Decision decision = _policy.attemptFailed(refused);
  _follow(decision);
  return decision;
}

bool Reconnector::stop(bool userEnded) {
  const bool was = _active;
  _timer.stop();
  if (userEnded) _policy.reset();
  _setActive(false);
  return was;
}

bool Reconnector::hurry() {
  if (!_active || !_timer.isActive()) return false;
  _timer.start(0);
  return true;
}

void Reconnector::_follow(const ReconnectPolicy::Decision& decision) {
  if (decision.verdict != ReconnectPolicy::Verdict::retry) {
    _timer.stop();
    _setActive(false);
    return;
  }
  _attempt = decision.attempt;
  _timer.start(decision.delay);
  _setActive(true);
}

void Reconnector::_setActive(bool active) {
  if (_active == active) return;
  _active = active;
  Q_EMIT activeChanged();
}

}  // namespace orvex

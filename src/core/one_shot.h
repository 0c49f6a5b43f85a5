#pragma once

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>
#include <QObject>

namespace orvex {

// A signal that fires at most once. QCoro 0.8 misbehaves when an awaited signal fires twice
// before the waiting coroutine resumes, so every wait on "the first of several events" goes
// through one of these, made fresh for that wait.
class OneShot : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;

  bool fired() const { return _fired; }
  void fire() {
    if (_fired) return;
    _fired = true;
    Q_EMIT done();
  }

 Q_SIGNALS:
  void done();

 private:
  bool _fired = false;
};

// Completes when `shot` has fired (at once if it already has). The object must outlive the wait.
inline QCoro::Task<> waitForShot(OneShot* shot) {
  if (shot->fired()) co_return;
  co_await qCoro(shot, &OneShot::done);
}

}  // namespace orvex

#pragma once

#include <QList>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

#include "core/one_shot.h"
#include "vpn/killswitch/kill_switch_backend.h"

namespace orvex::test {

// A policy that lives in memory: it records what was asked of it and installs nothing.
//
// With `suspend` set, engage, lift and present wait before they take effect, as the real backends
// wait for nft or for the filter engine, until the test calls resume(), which lets every waiting
// one take effect. endPending() (the quit) does the same at once, as the real backend waits for
// its child: what the child did holds, whatever its caller makes of the answer afterwards.
class FakeKillSwitchBackend : public KillSwitchBackend {
 public:
  ~FakeKillSwitchBackend() override {
    // A caller still waiting is gone with the test; its gate goes too.
    for (const std::shared_ptr<Pending>& pending : std::as_const(_pending)) delete pending->gate.data();
  }

  QString unavailableReasonKey() const override { return reason; }
  QCoro::Task<bool> engage(killswitch::Exceptions exceptions, QString ownerRecord) override {
    _record(kEngage);
    const bool ok = !refuse;
    if (suspend) {
      co_await _waitForResume(_engageEffect(std::move(exceptions), std::move(ownerRecord)));
      co_return ok;
    }
    _engageEffect(std::move(exceptions), std::move(ownerRecord))();
    co_return ok;
  }
  QCoro::Task<bool> lift() override {
    if (suspend) {
      _record(kLiftBegins);
      co_await _waitForResume(_liftEffect());
      co_return true;
    }
    co_return liftNow();
  }
  QCoro::Task<killswitch::BlockFound> inspect() override {
    if (suspend) co_await _waitForResume({});
    co_return found();
  }
  void endPending() override {
    _record(kEndPending);
    resume();
  }
  bool liftNow() override {
    _record(kLift);
    installed = false;
    record.clear();
    return true;
  }
  killswitch::BlockFound inspectNow() override { return found(); }
  killswitch::BlockFound found() const { return {installed, installed ? record : QString()}; }
  QList<QHostAddress> systemResolvers() const override { return resolvers; }

  // Every operation that waits now takes effect at once, and its caller goes on (at the event
  // loop's pace); those it starts on the way wait for the next call.
  void resume() {
    const QList<std::shared_ptr<Pending>> waiting = std::exchange(_pending, {});
    for (const std::shared_ptr<Pending>& pending : waiting) {
      if (pending->effect) pending->effect();
      if (!pending->gate) continue;
      pending->gate->fire();
      pending->gate->deleteLater();
    }
  }
  int waiting() const { return int(_pending.size()); }

  QString reason;
  bool refuse = false;
  bool suspend = false;
  bool installed = false;
  // The owner record the installed block carries.
  QString record;
  QStringList history;
  killswitch::Exceptions lastExceptions;
  QList<QHostAddress> resolvers;

 private:
  struct Pending {
    QPointer<OneShot> gate;
    std::function<void()> effect;
  };
  enum Step { kEngage, kLift, kLiftBegins, kEndPending };
  // Outside the coroutines: text literals and lambdas inside their bodies trip up GCC 12.
  void _record(Step step) {
    static const QStringList names{QStringLiteral("engage"), QStringLiteral("lift"), QStringLiteral("lift begins"),
                                   QStringLiteral("endPending")};
    history.append(names.at(step));
  }
  std::function<void()> _engageEffect(killswitch::Exceptions exceptions, QString ownerRecord) {
    if (refuse) return [] {};
    return [this, exceptions, ownerRecord] {
      installed = true;
      record = ownerRecord;
      lastExceptions = exceptions;
    };
  }
  std::function<void()> _liftEffect() {
    return [this] { liftNow(); };
  }
  OneShot* _suspendWith(std::function<void()> effect) {
    auto pending = std::make_shared<Pending>();
    pending->gate = new OneShot();
    pending->effect = std::move(effect);
    _pending.append(pending);
    return pending->gate.data();
  }
  QCoro::Task<> _waitForResume(std::function<void()> effect) {
    OneShot* gate = _suspendWith(std::move(effect));
    co_await waitForShot(gate);
  }

  QList<std::shared_ptr<Pending>> _pending;
};

}  // namespace orvex::test

#pragma once

#include <QStringList>

#include "vpn/killswitch/kill_switch_backend.h"

namespace orvex::test {

// A policy that lives in memory: it records what was asked of it and installs nothing.
class FakeKillSwitchBackend : public KillSwitchBackend {
 public:
  QString unavailableReasonKey() const override { return reason; }
  QCoro::Task<bool> engage(killswitch::Exceptions exceptions) override {
    history.append(QStringLiteral("engage"));
    if (refuse) co_return false;
    installed = true;
    lastExceptions = std::move(exceptions);
    co_return true;
  }
  QCoro::Task<bool> lift() override { co_return liftNow(); }
  QCoro::Task<bool> present() override { co_return installed; }
  bool liftNow() override {
    history.append(QStringLiteral("lift"));
    installed = false;
    return true;
  }
  bool presentNow() override { return installed; }
  QList<QHostAddress> systemResolvers() const override { return resolvers; }

  QString reason;
  bool refuse = false;
  bool installed = false;
  QStringList history;
  killswitch::Exceptions lastExceptions;
  QList<QHostAddress> resolvers;
};

}  // namespace orvex::test

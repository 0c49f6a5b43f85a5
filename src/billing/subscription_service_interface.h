#pragma once

#include <QCoro/QCoroTask>

namespace orvex {

// What the root state drives of the subscription service: the hourly refresh.
class SubscriptionServiceInterface {
 public:
  virtual ~SubscriptionServiceInterface() = default;
  // Swallows its own failures.
  virtual QCoro::Task<> refreshFromBackend() = 0;
  // The account signed out: drop every figure of it.
  virtual void forgetAccount() = 0;
};

}  // namespace orvex

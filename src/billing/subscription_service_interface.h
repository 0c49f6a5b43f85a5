#pragma once

#include <QCoro/QCoroTask>

namespace orvex {

// What the root state drives of the subscription service: the hourly refresh.
class SubscriptionServiceInterface {
 public:
  virtual ~SubscriptionServiceInterface() = default;
  // Swallows its own failures.
  virtual QCoro::Task<> refreshFromBackend() = 0;
};

}  // namespace orvex

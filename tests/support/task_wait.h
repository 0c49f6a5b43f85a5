#pragma once

#include "support/await.h"

namespace orvex::testing {

// Older name of await(), kept for the tests that use it.
template <typename T>
T blockOn(QCoro::Task<T>&& task) {
  return await(std::move(task));
}

}  // namespace orvex::testing

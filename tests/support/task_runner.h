#pragma once

#include <QCoro/QCoroTask>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <exception>
#include <optional>
#include <stdexcept>
#include <type_traits>

#include "api/api_exception.h"
#include "support/await.h"

// Blocking waits on coroutines for tests, bounded in time, passing on what the task raised
// (orvex::testing::await).
namespace orvex::test {

template <typename T>
T runTask(QCoro::Task<T> task, std::chrono::milliseconds limit = std::chrono::seconds(60)) {
  return orvex::testing::await(std::move(task), int(limit.count()));
}

// The ApiException a task ends with; absent when it succeeds. Other exceptions pass through.
template <typename T>
std::optional<ApiException> apiFailure(QCoro::Task<T> task,
                                       std::chrono::milliseconds limit = std::chrono::seconds(60)) {
  try {
    runTask(std::move(task), limit);
  } catch (const ApiException& e) {
    return e;
  }
  return std::nullopt;
}

// Runs the event loop for a while (lets servers and timers work).
inline void spin(std::chrono::milliseconds duration) {
  QEventLoop loop;
  QTimer::singleShot(duration, &loop, &QEventLoop::quit);
  loop.exec();
}

}  // namespace orvex::test

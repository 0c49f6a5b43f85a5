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

// Blocking waits on coroutines for tests. Unlike QCoro::waitFor (0.8), an exception escaping the
// task is rethrown here instead of leaving the nested loop running for ever, and every wait is
// bounded in time.
namespace orvex::test {

namespace detail {
template <typename T>
QCoro::Task<> capture(QCoro::Task<T> task, std::optional<std::conditional_t<std::is_void_v<T>, bool, T>>* value,
                      std::exception_ptr* error, bool* done, QEventLoop* loop) {
  try {
    if constexpr (std::is_void_v<T>) {
      co_await std::move(task);
      *value = true;
    } else {
      *value = co_await std::move(task);
    }
  } catch (...) {
    *error = std::current_exception();
  }
  *done = true;
  loop->quit();
}
}  // namespace detail

template <typename T>
T runTask(QCoro::Task<T> task, std::chrono::milliseconds limit = std::chrono::seconds(60)) {
  QEventLoop loop;
  std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
  std::exception_ptr error;
  bool done = false;
  detail::capture(std::move(task), &value, &error, &done, &loop);
  if (!done) {
    QTimer::singleShot(limit, &loop, &QEventLoop::quit);
    loop.exec();
  }
  if (!done) throw std::runtime_error("the task did not finish in time");
  if (error) std::rethrow_exception(error);
  if constexpr (!std::is_void_v<T>) return std::move(*value);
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

#pragma once

#include <QCoro/QCoroTask>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <exception>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "api/api_exception.h"

// The one way tests block on a coroutine.
namespace orvex::test {

// Blocks on a task while the event loop runs, and rethrows what it raised. QCoro 0.8's waitFor
// never returns when the task throws, so tests use this instead. A task still running after
// `limit` fails the wait rather than hanging the suite.
template <typename T>
T runTask(QCoro::Task<T> task, std::chrono::milliseconds limit = std::chrono::seconds(60)) {
  QEventLoop loop;
  bool done = false;
  std::exception_ptr error;
  std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> result;
  auto runner = [](QCoro::Task<T> inner, bool& doneRef, std::exception_ptr& errorRef, auto& resultRef,
                   QEventLoop& loopRef) -> QCoro::Task<> {
    try {
      if constexpr (std::is_void_v<T>) {
        co_await std::move(inner);
        resultRef = true;
      } else {
        resultRef = co_await std::move(inner);
      }
    } catch (...) {
      errorRef = std::current_exception();
    }
    doneRef = true;
    loopRef.quit();
  };
  auto running = runner(std::move(task), done, error, result, loop);
  if (!done) {
    // A timer of the wait's own, gone with it: a single-shot one would stay queued for the whole
    // limit after every wait, and thousands of waits in a row would pile them up.
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    deadline.start(limit);
    loop.exec();
  }
  if (!done) throw std::runtime_error("task did not finish within the test's limit");
  if (error) std::rethrow_exception(error);
  if constexpr (!std::is_void_v<T>) return std::move(*result);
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

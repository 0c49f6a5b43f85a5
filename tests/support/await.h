#pragma once

#include <QCoro/QCoroTask>
#include <QEventLoop>
#include <QTimer>

#include <exception>
#include <optional>
#include <stdexcept>
#include <utility>

namespace orvex::testing {

// Blocks on a task while the event loop runs, and rethrows what it raised. QCoro 0.8's waitFor
// never returns when the task throws, so tests use this instead. A task still running after
// `limitMs` fails the wait rather than hanging the suite.
template <typename T>
T await(QCoro::Task<T> task, int limitMs = 60000) {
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
    QTimer::singleShot(limitMs, &loop, [&loop] { loop.quit(); });
    loop.exec();
  }
  if (!done) throw std::runtime_error("task did not finish within the test's limit");
  if (error) std::rethrow_exception(error);
  if constexpr (!std::is_void_v<T>) return std::move(*result);
}

}  // namespace orvex::testing

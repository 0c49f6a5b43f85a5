#pragma once

#include <QCoro/QCoroTask>

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace orvex::testing {

// QCoro 0.8's waitFor() never returns when the task raises (the exception is lost inside its
// helper coroutine and the nested loop is never quit). This one rethrows it to the test instead.
namespace detail {
template <typename T>
struct Outcome {
  std::optional<T> value;
  std::exception_ptr error;
};
struct VoidOutcome {
  std::exception_ptr error;
};

template <typename T>
QCoro::Task<Outcome<T>> capture(QCoro::Task<T> task) {
  Outcome<T> outcome;
  try {
    outcome.value.emplace(co_await std::move(task));
  } catch (...) {
    outcome.error = std::current_exception();
  }
  co_return outcome;
}

inline QCoro::Task<VoidOutcome> captureVoid(QCoro::Task<> task) {
  VoidOutcome outcome;
  try {
    co_await std::move(task);
  } catch (...) {
    outcome.error = std::current_exception();
  }
  co_return outcome;
}
}  // namespace detail

template <typename T>
T blockOn(QCoro::Task<T>&& task) {
  if constexpr (std::is_void_v<T>) {
    detail::VoidOutcome outcome = QCoro::waitFor(detail::captureVoid(std::move(task)));
    if (outcome.error) std::rethrow_exception(outcome.error);
  } else {
    detail::Outcome<T> outcome = QCoro::waitFor(detail::capture(std::move(task)));
    if (outcome.error) std::rethrow_exception(outcome.error);
    return std::move(*outcome.value);
  }
}

}  // namespace orvex::testing

#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <exception>
#include <utility>

namespace orvex {

namespace detail {
void logEscaped(const QString& tag, const char* what);

template <typename T>
QCoro::Task<> runLogged(QCoro::Task<T> task, QString tag) {
  try {
    co_await std::move(task);
  } catch (const std::exception& e) {
    logEscaped(tag, e.what());
  } catch (...) {
    logEscaped(tag, "unknown exception");
  }
}
}  // namespace detail

// Starts a task without waiting for it. Whatever escapes the task is logged under `tag`
// (e.g. "[bootstrap]") instead of vanishing: nothing fails silently. QCoro tasks run on after
// their handle is dropped, so the work itself continues to completion.
template <typename T>
void startWithoutWaiting(QCoro::Task<T>&& task, const QString& tag) {
  detail::runLogged(std::move(task), tag);
}

}  // namespace orvex

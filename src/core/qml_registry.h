#pragma once

#include <QJSEngine>
#include <QPointer>

namespace orvex {

// The instance of T that QML sees as a singleton. The root sets it before loading QML; tests
// set fakes. T need only be complete where the instance is set or read.
template <typename T>
struct QmlInstance {
  static inline QPointer<T> current;
};

namespace detail {
template <typename T>
T* publishToQml(T* instance, QJSEngine* engine) {
  Q_ASSERT_X(instance, "QmlInstance", "service published to QML before it was built");
  // The root owns the services; the QML engine must never delete them.
  if (instance) QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
  (void)engine;
  return instance;
}
}  // namespace detail

}  // namespace orvex

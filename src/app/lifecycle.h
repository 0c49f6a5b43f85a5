#pragma once

#include <QObject>
#include <QPointer>
#include <QWindow>

#include "app/root_state.h"

namespace orvex {

// Turns Qt's application and window states into the lifecycle the root state reacts to:
//   Qt::ApplicationActive (window not minimised)      -> resumed
//   Qt::ApplicationInactive (focus elsewhere)         -> inactive
//   Qt::ApplicationSuspended, or window minimised     -> paused
//   Qt::ApplicationHidden                             -> hidden
//   QCoreApplication::aboutToQuit                     -> detached
// Only changes are reported; the state at start counts as resumed, as no event announces it.
class AppLifecycleSource : public QObject {
  Q_OBJECT

 public:
  explicit AppLifecycleSource(QObject* parent = nullptr);
  void watchWindow(QWindow* window);
  AppLifecycleState current() const { return _current; }

 Q_SIGNALS:
  void lifecycleChanged(orvex::AppLifecycleState state);

 private:
  void _reevaluate();
  void _report(AppLifecycleState state);

  QPointer<QWindow> _window;
  AppLifecycleState _current = AppLifecycleState::resumed;
};

}  // namespace orvex

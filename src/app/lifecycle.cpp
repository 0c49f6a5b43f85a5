/*
 * Folds Qt's application state, the watched window's visibility and the quit signal into one
 * lifecycle value. Both state signals lead to _reevaluate, which reads the current states afresh,
 * and _report drops repeats. The QGuiApplication must exist first, as the constructor connects to
 * it.
 */
#include "app/lifecycle.h"

#include <QGuiApplication>

namespace orvex {

AppLifecycleSource::AppLifecycleSource(QObject* parent) : QObject(parent) {
  connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &AppLifecycleSource::_reevaluate);
  connect(qGuiApp, &QCoreApplication::aboutToQuit, this, [this] { _report(AppLifecycleState::detached); });
}

void AppLifecycleSource::watchWindow(QWindow* window) {
  _window = window;
  if (window) connect(window, &QWindow::visibilityChanged, this, &AppLifecycleSource::_reevaluate);
}

void AppLifecycleSource::_reevaluate() {
  // Detached is final: state changes that arrive during shutdown can't bring back a live state.
  if (_current == AppLifecycleState::detached) return;
  // Tested first, so a minimised window gives paused whatever the application state says.
  if (_window && _window->visibility() == QWindow::Minimized) {
    _report(AppLifecycleState::paused);
    return;
  }
  switch (QGuiApplication::applicationState()) {
    case Qt::ApplicationActive: _report(AppLifecycleState::resumed); break;
    case Qt::ApplicationInactive: _report(AppLifecycleState::inactive); break;
    case Qt::ApplicationSuspended: _report(AppLifecycleState::paused); break;
    case Qt::ApplicationHidden: _report(AppLifecycleState::hidden); break;
  }
}

void AppLifecycleSource::_report(AppLifecycleState state) {
  if (state == _current) return;
  _current = state;
  Q_EMIT lifecycleChanged(state);
}

}  // namespace orvex

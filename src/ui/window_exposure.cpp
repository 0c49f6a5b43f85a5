/*
 * Keeps one process-wide flag for whether some top-level window is on screen. An application-wide
 * event filter notices window events and queues a recomputation, which polls the top-level
 * windows, updates the flag and emits the signals. The filter only observes: it returns false, so
 * events still reach their windows.
 */
#include "ui/window_exposure.h"

#include <QEvent>
#include <QGuiApplication>
#include <QJSEngine>
#include <QPointer>
#include <QWindow>

namespace orvex {

WindowExposure::WindowExposure(QObject* parent) : QObject(parent) {
  qApp->installEventFilter(this);
  _recompute();
}

WindowExposure* WindowExposure::instance() {
  static QPointer<WindowExposure> tracker;
  // The application object owns the tracker; the guarded pointer turns null when it is destroyed.
  if (!tracker && qApp) tracker = new WindowExposure(qApp);
  return tracker;
}

WindowExposure* WindowExposure::create(QQmlEngine*, QJSEngine*) {
  WindowExposure* tracker = instance();
  QJSEngine::setObjectOwnership(tracker, QJSEngine::CppOwnership);
  return tracker;
}

bool WindowExposure::isShown(const QWindow* window) {
  return window && window->isVisible() && window->isExposed() && !(window->windowStates() & Qt::WindowMinimized);
}

bool WindowExposure::eventFilter(QObject* watched, QEvent* event) {
  if (!watched->isWindowType()) return false;
  switch (event->type()) {
    case QEvent::Expose:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::WindowStateChange:
    case QEvent::PlatformSurface:
      // The window updates its own state while it handles the event: judge it afterwards.
      if (!_recomputeQueued) {
        _recomputeQueued = true;
        QMetaObject::invokeMethod(this, &WindowExposure::_recompute, Qt::QueuedConnection);
      }
      break;
    default: break;
  }
  return false;
}

void WindowExposure::_recompute() {
  _recomputeQueued = false;
  bool exposed = false;
  for (const QWindow* window : QGuiApplication::topLevelWindows()) exposed = exposed || isShown(window);
  if (exposed != _exposed) {
    _exposed = exposed;
    Q_EMIT exposedChanged();
  }
  // Sent even when the flag is unchanged: with two windows shown, hiding one leaves it true, yet
  // that window's items must hear of it.
  Q_EMIT windowsChanged();
}

}  // namespace orvex

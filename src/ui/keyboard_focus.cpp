/*
 * Watches the application's input events to decide whether focus should be shown, and offers QML a
 * few helpers for focus and accessibility. One tracker serves both C++ and QML: create hands the
 * engine the object that instance made. Events pass through eventFilter, which only observes them,
 * and _set signals real changes.
 */
#include "ui/keyboard_focus.h"

#include <QGuiApplication>
#include <QJSEngine>
#include <QKeyEvent>
#include <QPointer>
#include <QQmlContext>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>

namespace orvex {

KeyboardFocus::KeyboardFocus(QObject* parent) : QObject(parent) {
  // Installed on the application object, the filter sees events before the objects they are sent
  // to.
  qApp->installEventFilter(this);
}

KeyboardFocus* KeyboardFocus::instance() {
  // The pointer clears itself when the application deletes its child, so it cannot dangle.
  static QPointer<KeyboardFocus> tracker;
  if (!tracker && qApp) tracker = new KeyboardFocus(qApp);
  return tracker;
}

KeyboardFocus* KeyboardFocus::create(QQmlEngine*, QJSEngine*) {
  KeyboardFocus* tracker = instance();
  // Without this the QML engine would own the singleton and delete an object that belongs to qApp.
  QJSEngine::setObjectOwnership(tracker, QJSEngine::CppOwnership);
  return tracker;
}

bool KeyboardFocus::isActivationKey(int key) {
  return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space;
}

QQuickItem* KeyboardFocus::focusedItemIn(QQuickItem* item) {
  QQuickWindow* window = item ? item->window() : nullptr;
  return window ? window->activeFocusItem() : nullptr;
}

bool KeyboardFocus::isInside(QQuickItem* item, QQuickItem* ancestor) {
  for (; item; item = item->parentItem())
    if (item == ancestor) return true;
  return false;
}

void KeyboardFocus::setAccessibleName(QQuickItem* item, const QString& name, QObject* context) {
  if (!item) return;
  // The context supplies the imports through which the attached name Accessible is resolved.
  QQmlProperty property(item, QStringLiteral("Accessible.name"), qmlContext(context));
  property.write(name);
}

bool KeyboardFocus::eventFilter(QObject* watched, QEvent* event) {
  // Each input event reaches the window first and then its items: judge it once, at the window.
  if (!watched->isWindowType()) return false;
  switch (event->type()) {
    case QEvent::KeyPress:
      switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Home:
        case Qt::Key_End: _set(true); break;
        // Other keys, such as letters while typing, leave the state as it was.
        default: break;
      }
      break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchBegin:
    case QEvent::TabletPress: _set(false); break;
    default: break;
  }
  // False lets the event travel on to its target.
  return false;
}

void KeyboardFocus::_set(bool visible) {
  if (_visible == visible) return;
  _visible = visible;
  emit visibleChanged();
}

}  // namespace orvex

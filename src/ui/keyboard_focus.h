#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>

class QEvent;
class QJSEngine;
class QQmlEngine;
class QQuickItem;

namespace orvex {

// Whether the user is moving through the window with the keyboard. Controls draw their focus
// ring only then: a navigation key (Tab, arrows, Page Up/Down, Home/End) turns it on, a mouse
// press or a touch turns it off, so a click never leaves a ring behind.
class KeyboardFocus : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(bool visible READ visible NOTIFY visibleChanged)

 public:
  static KeyboardFocus* instance();
  static KeyboardFocus* create(QQmlEngine*, QJSEngine*);

  bool visible() const { return _visible; }
  // Enter, Return and Space: the keys that activate a focused control.
  Q_INVOKABLE static bool isActivationKey(int key);
  // The item with active focus in `item`'s window, or null.
  Q_INVOKABLE static QQuickItem* focusedItemIn(QQuickItem* item);
  // Whether `item` lies inside `ancestor` (or is it).
  Q_INVOKABLE static bool isInside(QQuickItem* item, QQuickItem* ancestor);
  // Gives `item` an accessible name (its Accessible attached property), for items QML cannot
  // reach by declaration, such as a Popup's own item. `context` is any object of the calling QML.
  Q_INVOKABLE static void setAccessibleName(QQuickItem* item, const QString& name, QObject* context);

 Q_SIGNALS:
  void visibleChanged();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  explicit KeyboardFocus(QObject* parent);
  void _set(bool visible);

  bool _visible = false;
};

}  // namespace orvex

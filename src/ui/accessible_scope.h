#pragma once

#include <QtQml/qqmlregistration.h>
#include <QQuickItem>

namespace orvex {

// A part of the window that assistive technology can be told to skip as a whole. While `hidden`,
// the scope reports itself invisible and without children, so a screen reader does not wander
// from an open sheet or dialog into the page behind it; what the page shows does not change.
// (Qt's own `Accessible.ignored` only drops the item itself and keeps its children in the tree.)
class AccessibleScope : public QQuickItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(bool hidden READ hidden WRITE setHidden NOTIFY hiddenChanged)

 public:
  explicit AccessibleScope(QQuickItem* parent = nullptr);

  bool hidden() const { return _hidden; }
  void setHidden(bool hidden);

  // The items the accessibility tree shows as this item's children: the nearest descendants
  // that take part in it, in the order of the item tree.
  static QList<QQuickItem*> accessibleChildren(const QQuickItem* item);
  // Whether the item takes part in the accessibility tree (it carries Accessible properties
  // that are not ignored).
  static bool isAccessibleItem(const QQuickItem* item);

 Q_SIGNALS:
  void hiddenChanged();

 private:
  bool _hidden = false;
};

}  // namespace orvex

#pragma once

#include <QObject>
#include <QQuickItem>
#include <QString>

namespace orvex::test {

// The shown object called `name` under `root`. Items live both as QObject children and as visual
// children (pages, sheets); look through both.
inline QObject* findNamed(QObject* root, const QString& name) {
  if (!root) return nullptr;
  if (root->objectName() == name) {
    auto* item = qobject_cast<QQuickItem*>(root);
    if (!item || item->isVisible()) return root;
  }
  for (QObject* child : root->children())
    if (QObject* found = findNamed(child, name)) return found;
  if (auto* item = qobject_cast<QQuickItem*>(root))
    for (QQuickItem* child : item->childItems())
      if (child->parent() != root)
        if (QObject* found = findNamed(child, name)) return found;
  return nullptr;
}

}  // namespace orvex::test

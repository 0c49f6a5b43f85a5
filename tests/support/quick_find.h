#pragma once

#include <QDeadlineTimer>
#include <QObject>
#include <QQuickItem>
#include <QSet>
#include <QString>
#include <QTest>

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

// Every object called `name` under `root`, shown or not (a page left under another counts). An
// item can be reached both as a QObject child and as a visual child: each counts once.
inline int countNamed(QObject* root, const QString& name) {
  QSet<QObject*> seen;
  QList<QObject*> pending{root};
  int count = 0;
  while (!pending.isEmpty()) {
    QObject* object = pending.takeLast();
    if (!object || seen.contains(object)) continue;
    seen.insert(object);
    if (object->objectName() == name) ++count;
    pending.append(object->children());
    if (auto* item = qobject_cast<QQuickItem*>(object))
      for (QQuickItem* child : item->childItems()) pending.append(child);
  }
  return count;
}

// Waits, letting events run, until `name` is shown under `root`; null after `timeoutMs`.
inline QObject* waitForNamed(QObject* root, const QString& name, int timeoutMs = 15000) {
  QObject* found = nullptr;
  QDeadlineTimer deadline(timeoutMs);
  while (!(found = findNamed(root, name)) && !deadline.hasExpired()) QTest::qWait(50);
  return found;
}

// The `text` of the shown object `name`, empty when there is none.
inline QString textOfNamed(QObject* root, const QString& name) {
  QObject* item = findNamed(root, name);
  return item ? item->property("text").toString() : QString();
}

}  // namespace orvex::test

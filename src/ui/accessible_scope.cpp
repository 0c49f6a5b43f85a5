/*
 * Gives a Quick item its own accessibility interface, so that a whole subtree can be taken out of
 * the tree assistive technology sees. A factory installed with the first scope makes the interface
 * when Qt asks for one. The interface builds its child list afresh from the item tree at each
 * query, passing over items that take no part, and reports no children while the scope is hidden.
 * Changing the hidden flag notifies accessibility clients, so that they ask again.
 */
#include "ui/accessible_scope.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QQuickWindow>

#include <mutex>

namespace orvex {

namespace {

class ScopeInterface : public QAccessibleObject {
 public:
  explicit ScopeInterface(AccessibleScope* scope) : QAccessibleObject(scope) {}

  // The cast holds because the constructor takes only an AccessibleScope.
  AccessibleScope* scope() const { return static_cast<AccessibleScope*>(object()); }

  QWindow* window() const override { return scope()->window(); }

  QRect rect() const override {
    const AccessibleScope* item = scope();
    QQuickWindow* window = item->window();
    if (!window || !item->isVisible()) return {};
    const QPointF topLeft = item->mapToScene(QPointF(0, 0));
    return QRect(window->mapToGlobal(topLeft.toPoint()), QSize(int(item->width()), int(item->height())));
  }

  QAccessible::Role role() const override { return QAccessible::Pane; }
  QString text(QAccessible::Text) const override { return {}; }

  QAccessible::State state() const override {
    QAccessible::State state;
    const AccessibleScope* item = scope();
    if (item->hidden() || !item->isVisible() || !item->window() || !item->window()->isVisible()) state.invisible = true;
    return state;
  }

  // Climbs past items that take no part, the counterpart of collect() going down, so that parent
  // and child links agree. The window's content item is answered with the window's own interface.
  QAccessibleInterface* parent() const override {
    QQuickItem* up = scope()->parentItem();
    QQuickWindow* window = scope()->window();
    QQuickItem* top = window ? window->contentItem() : nullptr;
    while (up && up != top && !AccessibleScope::isAccessibleItem(up)) up = up->parentItem();
    if (!up) return nullptr;
    if (up == top) return QAccessible::queryAccessibleInterface(window);
    return QAccessible::queryAccessibleInterface(up);
  }

  // The count, index and hit-test methods all go through this list, so hiding the scope empties
  // them together.
  QList<QQuickItem*> children() const {
    if (scope()->hidden()) return {};
    return AccessibleScope::accessibleChildren(scope());
  }
  int childCount() const override { return int(children().size()); }
  QAccessibleInterface* child(int index) const override {
    const QList<QQuickItem*> kids = children();
    if (index < 0 || index >= kids.size()) return nullptr;
    return QAccessible::queryAccessibleInterface(kids.at(index));
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    // An object that is not a Quick item casts to null, which the list does not contain, so the
    // result is -1 as well.
    return child ? int(children().indexOf(qobject_cast<QQuickItem*>(child->object()))) : -1;
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    const QList<QQuickItem*> kids = children();
    // Goes backwards because later siblings are painted over earlier ones by default. Descendants
    // are tried before the child's own rectangle, so one that reaches outside its parent can still
    // be hit.
    for (auto it = kids.crbegin(); it != kids.crend(); ++it) {
      QAccessibleInterface* kid = QAccessible::queryAccessibleInterface(*it);
      if (!kid || kid->state().invisible) continue;
      if (QAccessibleInterface* deeper = kid->childAt(x, y)) return deeper;
      if (kid->rect().contains(x, y)) return kid;
    }
    return nullptr;
  }
};

QAccessibleInterface* scopeFactory(const QString& className, QObject* object) {
  // A null result lets Qt go on to other factories.
  if (className != QLatin1String(AccessibleScope::staticMetaObject.className())) return nullptr;
  auto* scope = qobject_cast<AccessibleScope*>(object);
  return scope ? new ScopeInterface(scope) : nullptr;
}

void collect(const QQuickItem* item, QList<QQuickItem*>* out) {
  for (QQuickItem* child : item->childItems()) {
    // Descent stops at the first item that takes part. A plain column holding two accessible
    // buttons adds both buttons, and whatever lies inside them is left to their own interfaces.
    if (AccessibleScope::isAccessibleItem(child))
      out->append(child);
    else
      collect(child, out);
  }
}

}  // namespace

AccessibleScope::AccessibleScope(QQuickItem* parent) : QQuickItem(parent) {
  // The factory is global to the process, so one registration serves every scope.
  static std::once_flag installed;
  std::call_once(installed, [] { QAccessible::installFactory(scopeFactory); });
}

void AccessibleScope::setHidden(bool hidden) {
  if (_hidden == hidden) return;
  // Stored before the events go out, since a client may query state and children in response.
  _hidden = hidden;
  if (QAccessible::isActive()) {
    // The state in this event marks which flags changed, not their new values, so invisible is set
    // for hiding and showing alike.
    QAccessible::State changed;
    changed.invisible = true;
    QAccessibleStateChangeEvent stateEvent(this, changed);
    QAccessible::updateAccessibility(&stateEvent);
    // The child list empties or fills along with the flag, which the state change alone does not
    // tell.
    QAccessibleEvent reorder(this, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&reorder);
  }
  emit hiddenChanged();
}

bool AccessibleScope::isAccessibleItem(const QQuickItem* item) {
  if (qobject_cast<const AccessibleScope*>(item)) return true;
  // Qt keeps whether an item takes part in a private flag; what sets it is the Accessible
  // attached object, which lives as a child of the item.
  for (const QObject* child : item->children()) {
    if (qstrcmp(child->metaObject()->className(), "QQuickAccessibleAttached") == 0)
      return !child->property("ignored").toBool();
  }
  return false;
}

QList<QQuickItem*> AccessibleScope::accessibleChildren(const QQuickItem* item) {
  QList<QQuickItem*> out;
  collect(item, &out);
  return out;
}

}  // namespace orvex

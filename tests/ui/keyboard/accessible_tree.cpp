/*
 * Flattens a window's accessibility tree into a list by one recursive walk, then filters that list
 * by role to find controls without a name. Each call walks afresh, so a list is a snapshot.
 */
#include "accessible_tree.h"

#include <QMetaEnum>
#include <QQuickItem>
#include <QQuickWindow>

namespace orvex::test {

namespace {

void walk(QAccessibleInterface* node, const QString& path, int depth, QList<AccessibleNode>* out) {
  // A null root gives an empty list. Nodes at depths 0 to 64 are kept; the limit ends a runaway
  // recursion.
  if (!node || !node->isValid() || depth > 64) return;
  const QAccessible::State state = node->state();
  // Returning before the append and the loop drops the children too, whatever their own state.
  if (state.invisible) return;
  AccessibleNode entry;
  entry.role = node->role();
  entry.name = node->text(QAccessible::Name);
  entry.description = node->text(QAccessible::Description);
  entry.state = state;
  // Borrowed pointer: valid only while the object lives.
  entry.object = node->object();
  // An unnamed check box in a window named Main gives /Window"Main"/CheckBox"".
  entry.path = path + QLatin1Char('/') + roleName(entry.role) + QLatin1Char('"') + entry.name + QLatin1Char('"');
  out->append(entry);
  const int count = node->childCount();
  for (int i = 0; i < count; ++i) walk(node->child(i), entry.path, depth + 1, out);
}

}  // namespace

QString roleName(QAccessible::Role role) {
  const QMetaEnum roles = QMetaEnum::fromType<QAccessible::Role>();
  const char* key = roles.valueToKey(role);
  // A value without an enumerator has no key, so its number stands in.
  return key ? QString::fromLatin1(key) : QString::number(role);
}

QList<AccessibleNode> showingNodes(QQuickWindow* window) {
  QList<AccessibleNode> out;
  walk(QAccessible::queryAccessibleInterface(window), QString(), 0, &out);
  return out;
}

bool isActionable(QAccessible::Role role) {
  switch (role) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::PageTab:
    case QAccessible::Link:
    case QAccessible::EditableText:
    case QAccessible::Slider:
    case QAccessible::SpinBox:
    case QAccessible::ComboBox:
    case QAccessible::MenuItem:
    case QAccessible::ButtonMenu:
    case QAccessible::ScrollBar: return true;
    default: return false;
  }
}

// A name of spaces alone counts as missing.
QStringList unnamedControls(QQuickWindow* window) {
  QStringList out;
  for (const AccessibleNode& node : showingNodes(window))
    if (isActionable(node.role) && node.name.trimmed().isEmpty()) out << node.path;
  return out;
}

}  // namespace orvex::test

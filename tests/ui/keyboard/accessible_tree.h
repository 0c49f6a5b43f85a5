#pragma once

#include <QAccessible>
#include <QList>
#include <QString>
#include <QStringList>

class QQuickItem;
class QQuickWindow;

namespace orvex::test {

// One node of the accessibility tree as assistive technology meets it (QAccessible).
struct AccessibleNode {
  QAccessible::Role role = QAccessible::NoRole;
  QString name;
  QString description;
  QAccessible::State state;
  QObject* object = nullptr;
  QString path;  // the roles and names from the window down, for messages
};

// The showing nodes under the window, depth first; invisible nodes and what they hold are left
// out, as a screen reader leaves them.
QList<AccessibleNode> showingNodes(QQuickWindow* window);

// Roles a user acts on: each must carry a name.
bool isActionable(QAccessible::Role role);

// Actionable showing nodes without a name, one line each.
QStringList unnamedControls(QQuickWindow* window);

QString roleName(QAccessible::Role role);

}  // namespace orvex::test

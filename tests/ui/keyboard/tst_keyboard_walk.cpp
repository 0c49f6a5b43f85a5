// The whole client driven by keys alone against the stand-in backend (a process of its own, in its
// demo mode) and read as a screen reader reads it: sign in by e-mail code, connect with the planet,
// the server sheet, Settings and back, the tabs, a top-up, Ctrl+Q; then every route and sheet in
// both languages: each control in the accessibility tree has a role and a name, and Tab reaches
// every control of the visible page, in reading order, and nothing else.
#include <QAccessible>
#include <QDeadlineTimer>
#include <QQmlApplicationEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

#include "accessible_tree.h"
#include "app/root_app.h"
#include "core/qml_registry.h"
#include "router/app_router.h"
#include "settings/settings_service.h"
#include "support/client_fixture.h"
#include "support/quick_find.h"
#include "support/vpn_test_support.h"
#include "ui/accessible_scope.h"

Q_IMPORT_QML_PLUGIN(OrvexPlugin)

using namespace orvex;
using test::findNamed;

namespace {

bool isInside(const QQuickItem* item, const QQuickItem* ancestor) {
  for (; item; item = item->parentItem())
    if (item == ancestor) return true;
  return false;
}

QQuickItem* nearestFlickable(QQuickItem* item) {
  for (QQuickItem* up = item ? item->parentItem() : nullptr; up; up = up->parentItem())
    if (up->inherits("QQuickFlickable")) return up;
  return nullptr;
}

// Where an item sits on its page as if nothing were scrolled.
QPointF documentPosition(QQuickItem* item) {
  QPointF at = item->mapToScene(QPointF(0, 0));
  for (QQuickItem* up = nearestFlickable(item); up; up = nearestFlickable(up))
    at += QPointF(up->property("contentX").toReal(), up->property("contentY").toReal());
  return at;
}

QString accessibleName(QQuickItem* item) {
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(item);
  return iface ? iface->text(QAccessible::Name) : item->objectName();
}

}  // namespace

class TstKeyboardWalk : public QObject, test::ClientFixture {
  Q_OBJECT

  // With ORVEX_KEYBOARD_SHOTS=<dir>, what the window shows at the walk's focus rings
  // (tests/ui/screenshots.sh keyboard).
  const QString _shots = qEnvironmentVariable("ORVEX_KEYBOARD_SHOTS");
  void shoot(const QString& name) { saveShot(_shots, name, 700); }

  QQuickItem* focused() const { return window() ? window()->activeFocusItem() : nullptr; }
  QQuickItem* item(const QString& name) const { return qobject_cast<QQuickItem*>(findNamed(window(), name)); }
  QString language() const {
    return settings()->appLanguage() == AppLanguage::ru ? QStringLiteral("ru") : QStringLiteral("en");
  }
  QString said(const char* english, const char* russian) const {
    return language() == QLatin1String("ru") ? QString::fromUtf8(russian) : QString::fromUtf8(english);
  }

  // A key reaches the focused item at once; what it starts (a page, a sheet, a request) is
  // waited for by the caller, on its condition.
  void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(window(), k, modifiers);
    QCoreApplication::processEvents();
  }
  void typeText(const QString& text) {
    for (const QChar c : text) QTest::keyClick(window(), c.toLatin1());
    QCoreApplication::processEvents();
  }
  // The window at rest: no page sliding in or out and no sheet or dialog opening or closing.
  bool settled() const {
    QList<QQuickItem*> pending{window()->contentItem()};
    while (!pending.isEmpty()) {
      QQuickItem* at = pending.takeLast();
      if (at->inherits("QQuickStackView") && at->property("busy").toBool()) return false;
      // A sheet's or dialog's item; its popup is its parent object.
      if (at->inherits("QQuickPopupItem") && at->parent() && at->isVisible() &&
          !at->parent()->property("opened").toBool())
        return false;
      pending << at->childItems();
    }
    return true;
  }
  // At rest for three frames in a row: a transition starts on the frame after the change that
  // asks for it, and layouts settle when the frame is drawn.
  bool waitUntilSettled(int timeoutMs = 5000) {
    QDeadlineTimer deadline(timeoutMs);
    for (int calm = 0; !deadline.hasExpired();) {
      calm = settled() ? calm + 1 : 0;
      if (calm >= 3) return true;
      QTest::qWait(16);
    }
    return false;
  }
  // Where focus is, for a failure's message.
  QString focusPath() const {
    QStringList names;
    for (QQuickItem* at = focused(); at; at = at->parentItem())
      names << (at->objectName().isEmpty() ? QString::fromLatin1(at->metaObject()->className()) : at->objectName());
    return names.isEmpty() ? QStringLiteral("(no focus)") : names.join(QStringLiteral(" < "));
  }
  bool focusInside(const QString& name) const {
    QQuickItem* target = item(name);
    return target && isInside(focused(), target);
  }
  // Presses Tab until the named item (or something in it) has focus.
  bool tabTo(const QString& name, Qt::KeyboardModifiers modifiers = Qt::NoModifier, int limit = 80) {
    if (!waitFor(name) || !waitUntilSettled()) return false;
    for (int i = 0; i < limit; ++i) {
      if (focusInside(name)) return true;
      key(Qt::Key_Tab, modifiers);
    }
    return focusInside(name);
  }

  QString location() const { return router() ? router()->location() : QString(); }
  bool waitForLocation(const QString& path, int timeoutMs = 10000) {
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
      if (location().startsWith(path)) return waitUntilSettled();
      QTest::qWait(50);
    }
    return false;
  }

  // The interface of the scope that holds the pages, and the open sheet's body, if any.
  QAccessibleInterface* pagesScope() const {
    const auto scopes = window()->findChildren<AccessibleScope*>();
    return scopes.isEmpty() ? nullptr : QAccessible::queryAccessibleInterface(scopes.first());
  }

  // What the Tab key visits from the first control until it comes round again.
  QList<QQuickItem*> tabCycle() {
    QList<QQuickItem*> cycle;
    key(Qt::Key_Tab);
    QQuickItem* first = focused();
    if (!first) return cycle;
    cycle << first;
    for (int i = 0; i < 200; ++i) {
      key(Qt::Key_Tab);
      QQuickItem* now = focused();
      if (!now || now == first) break;
      cycle << now;
    }
    return cycle;
  }

  // The page (or open sheet) as a screen reader and a keyboard user meet it.
  void checkScreen(const QString& what) {
    const QStringList unnamed = test::unnamedControls(window());
    QVERIFY2(unnamed.isEmpty(), qPrintable(what + ": controls without a name:\n" + unnamed.join(QLatin1Char('\n'))));

    // Every focusable control the tree shows is reached by Tab, and Tab reaches nothing else.
    QSet<QObject*> focusable;
    for (const test::AccessibleNode& node : test::showingNodes(window()))
      if (test::isActionable(node.role) && node.state.focusable && !node.state.disabled) focusable.insert(node.object);
    const QList<QQuickItem*> cycle = tabCycle();
    QVERIFY2(!cycle.isEmpty(), qPrintable(what + ": Tab reaches nothing"));
    QSet<QObject*> visited;
    QStringList strays;
    for (QQuickItem* stop : cycle) {
      visited.insert(stop);
      QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(stop);
      if (!stop->isVisible() || !iface || !focusable.contains(stop))
        strays << QStringLiteral("%1 (%2)").arg(stop->objectName(),
                                                QString::fromLatin1(stop->metaObject()->className()));
    }
    QVERIFY2(strays.isEmpty(),
             qPrintable(what + ": Tab stops outside the visible controls: " + strays.join(QStringLiteral(", "))));
    QStringList missed;
    for (QObject* control : focusable) {
      // A disabled control, or one of a group that arrows move through (one stop for the group).
      auto* controlItem = qobject_cast<QQuickItem*>(control);
      const QVariant tabStop = control->property("tabStop");
      if ((controlItem && !controlItem->isEnabled()) || (tabStop.isValid() && !tabStop.toBool())) continue;
      if (!visited.contains(control)) {
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(control);
        missed << (iface ? iface->text(QAccessible::Name) : control->objectName());
      }
    }
    QVERIFY2(missed.isEmpty(), qPrintable(what + ": controls Tab never reaches: " + missed.join(QStringLiteral(", "))));

    // Reading order inside each scrolling area and each fixed bar: top to bottom, then left to right.
    // The cycle starts wherever the first Tab lands, so it turns round once.
    int turns = 0;
    for (int i = 1; i < cycle.size(); ++i) {
      QQuickItem* before = cycle.at(i - 1);
      QQuickItem* after = cycle.at(i);
      if (nearestFlickable(before) != nearestFlickable(after)) continue;
      const QPointF a = documentPosition(before);
      const QPointF b = documentPosition(after);
      const bool sameLine =
          qAbs(a.y() - b.y()) < 12 || (b.y() < a.y() + before->height() && b.y() + after->height() > a.y());
      const bool inOrder = sameLine ? b.x() > a.x() - 1 : b.y() > a.y();
      if (!inOrder && turns++ == 0) continue;
      QVERIFY2(inOrder, qPrintable(QStringLiteral("%1: Tab goes from \"%2\" (%3,%4) back to \"%5\" (%6,%7)")
                                       .arg(what, accessibleName(before))
                                       .arg(a.x())
                                       .arg(a.y())
                                       .arg(accessibleName(after))
                                       .arg(b.x())
                                       .arg(b.y())));
    }
    // Shift+Tab walks the same way back.
    QQuickItem* start = focused();
    key(Qt::Key_Tab, Qt::ShiftModifier);
    const int at = int(cycle.indexOf(start));
    QVERIFY(at >= 0);
    QCOMPARE(focused(), cycle.at((at - 1 + cycle.size()) % cycle.size()));
  }

  void setLanguage(const QString& code) {
    settings()->changeAppLanguage(code);
    QTRY_COMPARE(language(), code);
    QVERIFY(waitUntilSettled());
  }

 private Q_SLOTS:
  void initTestCase() {
    setUpClient(QStringLiteral("OrvexProxyKeyboardWalk"));
    QVERIFY2(_backend.start(QStringLiteral(ORVEX_DEV_BACKEND_PATH), {QStringLiteral("--demo")}),
             qPrintable(_backend.output()));
    startClient({.engine = [this] {
      return test::standInEngine(
          test::standInEngineOptions(_dir, QStringLiteral(ORVEX_SINGBOX_STANDIN_PATH), QStringLiteral("state")));
    }});
    if (QTest::currentTestFailed()) return;
    window()->requestActivate();
  }

  void cleanupTestCase() {
    shutDownClient();
    _backend.stop();
  }

  // The login screen in both languages, the language switched by keys.
  void loginScreenInBothLanguages() {
    QVERIFY(waitFor(QStringLiteral("loginTelegramButton"), 20000));
    QVERIFY(waitForLocation(QStringLiteral("/login")));
    checkScreen(QStringLiteral("login (en)"));
    QVERIFY(tabTo(QStringLiteral("languageToggleRu")));
    key(Qt::Key_Space);
    QTRY_COMPARE(language(), QStringLiteral("ru"));
    QCOMPARE(QAccessible::queryAccessibleInterface(
                 item(QStringLiteral("loginEmailField"))->property("input").value<QQuickItem*>())
                 ->text(QAccessible::Name),
             QStringLiteral("Адрес электронной почты"));
    checkScreen(QStringLiteral("login (ru)"));
    QVERIFY(tabTo(QStringLiteral("languageToggleEn")));
    key(Qt::Key_Return);
    QTRY_COMPARE(language(), QStringLiteral("en"));
  }

  void signInByEmailCode() {
    const QString email = QStringLiteral("demo@orvex.test");
    QVERIFY(tabTo(QStringLiteral("loginEmailField")));
    typeText(email);
    shoot(QStringLiteral("login-email-field"));
    key(Qt::Key_Return);
    const QString code = _backend.emailCode(email);
    QVERIFY2(!code.isEmpty(), qPrintable(_backend.output()));
    QVERIFY(waitFor(QStringLiteral("loginCodeField")));
    // Typing goes on in the code field, not in the address.
    QTRY_VERIFY(focusInside(QStringLiteral("loginCodeField")));
    typeText(code);
    QCOMPARE(item(QStringLiteral("loginEmailField"))->property("text").toString(), email);
    key(Qt::Key_Enter, Qt::KeypadModifier);
    QVERIFY2(waitFor(QStringLiteral("homePlanet"), 20000), "home did not show after sign-in");
    QVERIFY(waitForText(QStringLiteral("homeBalanceText"), QStringLiteral("350 ₽")));
  }

  void connectWithThePlanet() {
    QVERIFY(tabTo(QStringLiteral("homePlanet")));
    shoot(QStringLiteral("home-planet"));
    QAccessibleInterface* planet = QAccessible::queryAccessibleInterface(focused());
    QCOMPARE(planet->role(), QAccessible::Button);
    QCOMPARE(planet->text(QAccessible::Name), QStringLiteral("Connect"));
    key(Qt::Key_Space);
    QVERIFY2(waitForText(QStringLiteral("homeStatusLabel"), QStringLiteral("Connected")),
             qPrintable(textOf(QStringLiteral("homeStatusLabel"))));
    QTRY_COMPARE(planet->text(QAccessible::Name), QStringLiteral("Disconnect"));
    QVERIFY(planet->text(QAccessible::Description).contains(QStringLiteral("Connected")));
  }

  void serverSheetByKeys() {
    QVERIFY(tabTo(QStringLiteral("homeServerPicker")));
    QQuickItem* picker = focused();
    key(Qt::Key_Return);
    QObject* row = waitFor(QStringLiteral("serverRow_auto"));
    QVERIFY(row);
    QVERIFY(waitUntilSettled());
    // Focus went into the sheet, Tab keeps it there, and the page behind left the tree.
    QQuickItem* sheetContent = qobject_cast<QQuickItem*>(row)->parentItem();
    while (sheetContent && sheetContent->metaObject()->className() != QByteArray("QQuickPopupItem"))
      sheetContent = sheetContent->parentItem();
    QVERIFY(sheetContent);
    for (int i = 0; i < 25; ++i) {
      QVERIFY2(isInside(focused(), sheetContent), "Tab left the open sheet");
      key(Qt::Key_Tab);
    }
    QAccessibleInterface* scope = pagesScope();
    QVERIFY(scope);
    QVERIFY(scope->state().invisible);
    QCOMPARE(scope->childCount(), 0);
    bool namedDialog = false;
    for (const test::AccessibleNode& node : test::showingNodes(window()))
      if (node.role == QAccessible::Dialog && !node.name.isEmpty()) namedDialog = true;
    QVERIFY2(namedDialog, "the sheet is no named dialog");
    checkScreen(QStringLiteral("server sheet"));

    // Escape cancels; focus returns to the picker.
    QVERIFY2(isInside(focused(), sheetContent), focused() ? focused()->metaObject()->className() : "no focus");
    key(Qt::Key_Escape);
    QTRY_VERIFY(!findNamed(window(), QStringLiteral("serverRow_auto")));
    QTRY_COMPARE(focused(), picker);
    QVERIFY(!scope->state().invisible);
    QVERIFY(scope->childCount() > 0);

    // Open it again and pick another group with Enter.
    key(Qt::Key_Space);
    QVERIFY(waitFor(QStringLiteral("serverRow_auto")));
    QVERIFY(waitUntilSettled());
    QString tag;
    QList<QQuickItem*> pending{window()->contentItem()};
    while (!pending.isEmpty() && tag.isEmpty()) {
      QQuickItem* candidate = pending.takeFirst();
      const QString name = candidate->objectName();
      if (name.startsWith(QStringLiteral("serverRow_")) && name != QStringLiteral("serverRow_auto") &&
          candidate->isVisible() && !candidate->property("selected").toBool())
        tag = name;
      pending << candidate->childItems();
    }
    QVERIFY2(!tag.isEmpty(), "no other group in the sheet");
    QVERIFY(tabTo(tag));
    QCOMPARE(QAccessible::queryAccessibleInterface(focused())->role(), QAccessible::RadioButton);
    shoot(QStringLiteral("server-sheet-row"));
    QVERIFY(QAccessible::queryAccessibleInterface(focused())->text(QAccessible::Name).contains(QStringLiteral(" ms")));
    key(Qt::Key_Return);
    QTRY_VERIFY(!findNamed(window(), tag));
    QVERIFY2(waitForText(QStringLiteral("homeStatusLabel"), QStringLiteral("Connected"), 30000),
             qPrintable(textOf(QStringLiteral("homeStatusLabel"))));
  }

  void settingsAndBack_data() {
    QTest::addColumn<int>("backKey");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Escape") << int(Qt::Key_Escape) << int(Qt::NoModifier);
    QTest::newRow("Alt+Left") << int(Qt::Key_Left) << int(Qt::AltModifier);
    QTest::newRow("Backspace") << int(Qt::Key_Backspace) << int(Qt::NoModifier);
  }
  void settingsAndBack() {
    QFETCH(int, backKey);
    QFETCH(int, modifiers);
    QTRY_VERIFY(!findNamed(window(), QStringLiteral("switchingOverlay")));
    QVERIFY(tabTo(QStringLiteral("headerSettingsFocus")));
    key(Qt::Key_Return);
    QVERIFY(waitForLocation(QStringLiteral("/settings")));
    QObject* row = waitFor(QStringLiteral("settingsAutoConnectRow"));
    const bool before = row->property("value").toBool();
    QVERIFY(tabTo(QStringLiteral("settingsAutoConnectRow")));
    QAccessibleInterface* toggle = QAccessible::queryAccessibleInterface(focused());
    QCOMPARE(toggle->role(), QAccessible::CheckBox);
    QCOMPARE(bool(toggle->state().checked), before);
    shoot(QStringLiteral("settings-toggle-row"));
    key(Qt::Key_Space);
    QTRY_COMPARE(row->property("value").toBool(), !before);
    QTRY_COMPARE(bool(toggle->state().checked), !before);
    key(Qt::Key(backKey), Qt::KeyboardModifiers(modifiers));
    QVERIFY2(waitForLocation(QStringLiteral("/home")), qPrintable(location()));
    // Focus is back on what opened the page.
    QTRY_VERIFY2(focusInside(QStringLiteral("headerSettingsFocus")), qPrintable(focusPath()));
  }

  // Backspace in a text field edits it; it goes back only outside one.
  void backspaceInATextFieldEdits() {
    QVERIFY(tabTo(QStringLiteral("headerSettingsFocus")));
    key(Qt::Key_Return);
    QVERIFY(waitForLocation(QStringLiteral("/settings")));
    QVERIFY(tabTo(QStringLiteral("settingsSupportRowFocus")));
    key(Qt::Key_Return);
    QVERIFY(waitForLocation(QStringLiteral("/support")));
    QVERIFY(tabTo(QStringLiteral("supportContactField")));
    // The contact comes prefilled with the account's address; the caret stands at its end.
    const QString prefilled = item(QStringLiteral("supportContactField"))->property("text").toString();
    typeText(QStringLiteral("ab"));
    key(Qt::Key_Backspace);
    QCOMPARE(item(QStringLiteral("supportContactField"))->property("text").toString(), prefilled + QStringLiteral("a"));
    QVERIFY(location().startsWith(QStringLiteral("/support")));
    key(Qt::Key_Escape);
    QVERIFY(waitForLocation(QStringLiteral("/settings")));
    key(Qt::Key_Left, Qt::AltModifier);
    QVERIFY(waitForLocation(QStringLiteral("/home")));
  }

  void switchTabs() {
    QCOMPARE(router()->currentBranch(), 0);
    key(Qt::Key_Tab, Qt::ControlModifier);
    QTRY_COMPARE(router()->currentBranch(), 1);
    key(Qt::Key_Tab, Qt::ControlModifier);
    QTRY_COMPARE(router()->currentBranch(), 2);
    key(Qt::Key_Tab, Qt::ControlModifier);
    QTRY_COMPARE(router()->currentBranch(), 0);
    key(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    QTRY_COMPARE(router()->currentBranch(), 2);
    // The bottom tabs are page tabs, the current one checked.
    QVERIFY(tabTo(QStringLiteral("navTab_0Focus")));
    QAccessibleInterface* tab = QAccessible::queryAccessibleInterface(focused());
    QCOMPARE(tab->role(), QAccessible::PageTab);
    QCOMPARE(tab->text(QAccessible::Name), QStringLiteral("Home"));
    QVERIFY(!tab->state().checked);
    key(Qt::Key_Return);
    QTRY_COMPARE(router()->currentBranch(), 0);
    QTRY_VERIFY(tab->state().checked);
  }

  void topUpFromTheBalanceScreen() {
    QVERIFY(waitForLocation(QStringLiteral("/home")));
    QVERIFY(tabTo(QStringLiteral("homeBalancePill")));
    shoot(QStringLiteral("home-balance-pill"));
    key(Qt::Key_Return);
    QVERIFY(waitForLocation(QStringLiteral("/balance")));
    QVERIFY(waitForText(QStringLiteral("balanceAmount"), QStringLiteral("350 ₽")));
    QVERIFY(tabTo(QStringLiteral("balanceAmountField")));
    typeText(QStringLiteral("500"));
    key(Qt::Key_Return);
    QVERIFY2(waitForText(QStringLiteral("balanceAmount"), QStringLiteral("850 ₽")),
             qPrintable(textOf(QStringLiteral("balanceAmount"))));
    // A preset amount's chip from the keyboard tops up at once.
    QVERIFY(tabTo(QStringLiteral("balanceChip_1000Focus")));
    shoot(QStringLiteral("balance-chip"));
    key(Qt::Key_Space);
    QVERIFY2(waitForText(QStringLiteral("balanceAmount"), QStringLiteral("1850 ₽")),
             qPrintable(textOf(QStringLiteral("balanceAmount"))));
    // The balance screen replaced home rather than covering it (no back arrow for the mouse
    // either): Escape stays, and the Home tab goes back to the home screen.
    key(Qt::Key_Escape);
    QVERIFY(waitUntilSettled());
    QCOMPARE(location(), QStringLiteral("/balance"));
    QVERIFY(tabTo(QStringLiteral("navTab_0Focus")));
    key(Qt::Key_Return);
    QVERIFY2(waitForLocation(QStringLiteral("/home")),
             qPrintable(location() + QStringLiteral(", focus: ") + focusPath()));
  }

  void everyRouteInBothLanguages_data() {
    QTest::addColumn<QString>("language");
    QTest::newRow("en") << QStringLiteral("en");
    QTest::newRow("ru") << QStringLiteral("ru");
  }
  void everyRouteInBothLanguages() {
    QFETCH(QString, language);
    setLanguage(language);
    const QStringList routes = {
        QStringLiteral("/home"),         QStringLiteral("/servers"),     QStringLiteral("/balance"),
        QStringLiteral("/devices"),      QStringLiteral("/bonuses"),     QStringLiteral("/profile"),
        QStringLiteral("/subscription"), QStringLiteral("/settings"),    QStringLiteral("/language"),
        QStringLiteral("/support"),      QStringLiteral("/legal/terms"), QStringLiteral("/legal/privacy"),
        QStringLiteral("/engine-log"),
    };
    for (const QString& route : routes) {
      router()->go(route);
      QVERIFY2(waitForLocation(route), qPrintable(route + " -> " + location()));
      checkScreen(route + QStringLiteral(" (") + language + QLatin1Char(')'));
      if (QTest::currentTestFailed()) return;
    }
    // The sheets and dialogs.
    router()->go(QStringLiteral("/home"));
    QVERIFY(waitForLocation(QStringLiteral("/home")));
    QVERIFY(tabTo(QStringLiteral("homeManageFocus")));
    key(Qt::Key_Return);
    QVERIFY(waitFor(QStringLiteral("managePrimaryButton")));
    QVERIFY(waitUntilSettled());
    checkScreen(QStringLiteral("manage sheet (") + language + QLatin1Char(')'));
    key(Qt::Key_Escape);
    QTRY_VERIFY(!findNamed(window(), QStringLiteral("managePrimaryButton")));
    router()->go(QStringLiteral("/profile"));
    QVERIFY(waitForLocation(QStringLiteral("/profile")));
    QVERIFY(tabTo(QStringLiteral("profileDeleteFocus")));
    key(Qt::Key_Return);
    QVERIFY(waitFor(QStringLiteral("deleteDialogCancel")));
    QVERIFY(waitUntilSettled());
    checkScreen(QStringLiteral("delete dialog (") + language + QLatin1Char(')'));
    key(Qt::Key_Escape);
    QTRY_VERIFY(!findNamed(window(), QStringLiteral("deleteDialogCancel")));
    QTRY_VERIFY(focusInside(QStringLiteral("profileDeleteFocus")));
  }

  // Last: Ctrl+Q asks to quit (the executable connects this to the tray's way out).
  void ctrlQQuits() {
    setLanguage(QStringLiteral("en"));
    QSignalSpy quit(&app().engine(), &QQmlEngine::quit);
    key(Qt::Key_Q, Qt::ControlModifier);
    QTRY_COMPARE(quit.count(), 1);
  }
};

QTEST_MAIN(TstKeyboardWalk)
#include "tst_keyboard_walk.moc"

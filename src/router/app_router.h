#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <array>
#include <functional>
#include <optional>
#include <vector>

#include "auth/auth_service.h"

class QQmlEngine;
class QJSEngine;

namespace orvex {

enum class PageKind { slide, fade };

// Where a route lives: on the top-level stack, or in one of the three tabs of the shell.
enum class RoutePlace { top, tab0, tab1, tab2 };

struct RouteDef {
  QString path;
  PageKind kind;
  RoutePlace place;
  // The screen's QML file below qrc:/qt/qml/Orvex/; a route whose file is not compiled in yet
  // shows a placeholder page naming the route.
  QString screen;
};

// The route table, in declaration order.
const std::vector<RouteDef>& appRoutes();
const RouteDef* findRoute(const QString& path);

// The redirect rule by session state; none when the location may be shown.
std::optional<QString> appRedirect(AuthStatus status, const QString& path);

// A parsed location: "/subscription?plan=premium" -> path "/subscription", query {plan: premium}.
struct Location {
  QString path;
  QVariantMap query;
  QString text;  // normalised full location
};
Location parseLocation(const QString& text);

// One page on a navigation stack.
struct PageEntry {
  int key = 0;  // unique for the router's life; a new page gets a new key
  QString path;
  QString location;
  PageKind kind = PageKind::slide;
  QVariantMap query;
};

// How a stack's pages changed from one navigation to the next, by their keys: one new page on
// top (pushed), the top pages gone with some left (popped), anything else (replaced); none when
// the keys are the same. `kept` is the number of pages at the bottom that stayed.
enum class StackChangeKind { none, pushed, popped, replaced };
struct StackChange {
  StackChangeKind kind = StackChangeKind::none;
  int kept = 0;
};
StackChange stackChange(const std::vector<PageEntry>& before, const std::vector<PageEntry>& after);

// The URL-path router: a top-level stack and, under the tab shell, one stack per tab that lives
// as long as the shell does. Every navigation and every change of the auth service runs the
// redirect rule for the location on top.
class AppRouter : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(Router)
  QML_SINGLETON
  Q_PROPERTY(QString location READ location NOTIFY locationChanged)
  Q_PROPERTY(QVariantList topStack READ topStackVariant NOTIFY topStackChanged)
  Q_PROPERTY(int currentBranch READ currentBranch NOTIFY currentBranchChanged)
  Q_PROPERTY(QString error READ error NOTIFY errorChanged)
  Q_PROPERTY(bool canGoBack READ canPop NOTIFY navigated)

 public:
  // What a stack's views do on a change (stackChanged).
  enum Change { Pushed = 1, Popped, Replaced };
  Q_ENUM(Change)
  // The `stack` of stackChanged for the top-level stack; the tabs' are 0 … 2.
  static constexpr int kTopStack = -1;

  static constexpr int kRedirectLimit = 5;
  static constexpr int kBranchCount = 3;
  static inline const QString kInitialLocation = QStringLiteral("/splash");
  // The path of the top-level entry that holds the tab shell.
  static inline const QString kShellPath = QStringLiteral("shell");

  using RedirectRule = std::function<std::optional<QString>(AuthStatus, const QString& path)>;

  // A null auth service counts as signed out.
  explicit AppRouter(AuthService* auth, QString initialLocation = {}, RedirectRule rule = appRedirect,
                     QObject* parent = nullptr);

  // The router published to the engine; without one, a router of the engine's own over the
  // published auth service.
  static AppRouter* create(QQmlEngine* qmlEngine, QJSEngine* jsEngine);

  // Replaces the stacks with the given location. False when the path is unknown.
  Q_INVOKABLE bool go(const QString& location);
  // Pushes a page onto the stack the route belongs to.
  Q_INVOKABLE bool push(const QString& location);
  // Pops the visible stack; false when there is nothing to pop.
  Q_INVOKABLE bool pop();
  Q_INVOKABLE bool canPop() const;
  // A tap on a bottom-bar item: switch to the branch; tapping the current one resets it.
  Q_INVOKABLE void goBranch(int index);
  Q_INVOKABLE QVariantList branchStack(int index) const;
  // The QML file to load for a path: the screen's own, or the placeholder.
  Q_INVOKABLE QString screenUrl(const QString& path) const;

  QString location() const;
  int currentBranch() const { return _currentBranch; }
  QString error() const { return _error; }
  const std::vector<PageEntry>& topStack() const { return _top; }
  const std::vector<PageEntry>& branch(int index) const { return _branches.at(size_t(index)); }
  QVariantList topStackVariant() const;

 Q_SIGNALS:
  // Before the stack's own change signal (topStackChanged, branchStackChanged): how `stack` changed
  // (kTopStack or a tab's index), and how many pages at its bottom stayed.
  void stackChanged(int stack, orvex::AppRouter::Change change, int kept);
  void locationChanged();
  void topStackChanged();
  void branchStackChanged(int index);
  void currentBranchChanged();
  void errorChanged();
  // After every change of any stack or of the current tab.
  void navigated();

 private:
  enum class Mode { go, push };
  bool _navigate(const QString& location, Mode mode);
  void _apply(const Location& loc, const RouteDef& route, Mode mode);
  // _apply without telling anyone: the caller reports the change.
  void _place(const Location& loc, const RouteDef& route, Mode mode);
  std::optional<Location> _resolve(const QString& location);
  void _onAuthChanged();
  PageEntry _entry(const Location& loc, const RouteDef& route);
  bool _shellOnTop() const;
  void _resetBranches();
  void _setError(const QString& error);
  void _emitChanges(const std::vector<PageEntry>& oldTop,
                    const std::array<std::vector<PageEntry>, kBranchCount>& oldBranches, int oldBranch,
                    const QString& oldLocation);

  QPointer<AuthService> _auth;
  RedirectRule _rule;
  std::vector<PageEntry> _top;
  std::array<std::vector<PageEntry>, kBranchCount> _branches;
  int _currentBranch = 0;
  int _nextKey = 1;
  QString _error;
};

QVariantMap pageEntryToVariant(const PageEntry& entry);

}  // namespace orvex

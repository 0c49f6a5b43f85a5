/*
 * Keeps the navigation state: a top-level stack, three tab stacks beneath one shell entry, and the
 * current tab. go() and push() pass through _navigate(), which parses the text, follows the
 * redirect rule, finds the route and changes the stacks; pop() and goBranch() can change them
 * directly and then check the rule for the page they uncover. The old stacks are copied before a
 * change, and _emitChanges() compares them with the new ones by page key to choose the signals.
 * The shell entry, when present, is at the bottom of the top-level stack.
 */
#include "router/app_router.h"

#include <QFile>
#include <QQmlEngine>
#include <QUrl>
#include <QUrlQuery>
#include <algorithm>

#include "auth/auth_service.h"
#include "core/logging.h"
#include "core/qml_registry.h"

namespace orvex {

namespace {

const QString kQmlRoot = QStringLiteral("qrc:/qt/qml/Orvex/");
const QString kPlaceholder = QStringLiteral("ui/shell/RoutePlaceholder.qml");

// The result indexes _branches; -1 marks a route of the top-level stack, which _place() tests for.
int branchOf(RoutePlace place) {
  switch (place) {
    case RoutePlace::tab0: return 0;
    case RoutePlace::tab1: return 1;
    case RoutePlace::tab2: return 2;
    case RoutePlace::top: break;
  }
  return -1;
}

// The order must match the tab numbers from branchOf(), since goBranch() looks a tab's first page
// up by index.
const std::array<QString, AppRouter::kBranchCount>& branchInitialLocations() {
  static const std::array<QString, AppRouter::kBranchCount> locations{
      QStringLiteral("/home"), QStringLiteral("/bonuses"), QStringLiteral("/profile")};
  return locations;
}

QString kindName(PageKind kind) {
  return kind == PageKind::fade ? QStringLiteral("fade") : QStringLiteral("slide");
}

}  // namespace

const std::vector<RouteDef>& appRoutes() {
  using K = PageKind;
  using P = RoutePlace;
  static const std::vector<RouteDef> routes{
      {QStringLiteral("/splash"), K::slide, P::top, QStringLiteral("ui/shell/SplashScreen.qml")},
      {QStringLiteral("/login"), K::slide, P::top, QStringLiteral("ui/screens/auth/LoginScreen.qml")},
      {QStringLiteral("/settings"), K::fade, P::top, QStringLiteral("ui/screens/settings/SettingsScreen.qml")},
      {QStringLiteral("/support"), K::fade, P::top, QStringLiteral("ui/screens/support/SupportScreen.qml")},
      {QStringLiteral("/language"), K::fade, P::top, QStringLiteral("ui/screens/settings/LanguageScreen.qml")},
      {QStringLiteral("/legal/terms"), K::fade, P::top, QStringLiteral("ui/screens/legal/LegalDocumentScreen.qml")},
      {QStringLiteral("/legal/privacy"), K::fade, P::top, QStringLiteral("ui/screens/legal/LegalDocumentScreen.qml")},
      {QStringLiteral("/engine-log"), K::fade, P::top, QStringLiteral("ui/screens/settings/EngineLogScreen.qml")},
      {QStringLiteral("/home"), K::slide, P::tab0, QStringLiteral("ui/screens/home/HomeScreen.qml")},
      {QStringLiteral("/balance"), K::fade, P::tab0, QStringLiteral("ui/screens/balance/BalanceScreen.qml")},
      {QStringLiteral("/servers"), K::fade, P::tab0, QStringLiteral("ui/screens/servers/ServersScreen.qml")},
      {QStringLiteral("/devices"), K::fade, P::tab0, QStringLiteral("ui/screens/account/DevicesScreen.qml")},
      {QStringLiteral("/bonuses"), K::slide, P::tab1, QStringLiteral("ui/screens/bonuses/BonusesScreen.qml")},
      {QStringLiteral("/profile"), K::slide, P::tab2, QStringLiteral("ui/screens/profile/ProfileScreen.qml")},
      {QStringLiteral("/subscription"), K::fade, P::tab2,
       QStringLiteral("ui/screens/subscription/SubscriptionScreen.qml")},
  };
  return routes;
}

// Matches the whole path exactly, so callers pass Location::path without its query. The pointer
// refers to the static table and stays valid after the call; null means no such route.
const RouteDef* findRoute(const QString& path) {
  for (const RouteDef& route : appRoutes())
    if (route.path == path) return &route;
  return nullptr;
}

// While the status is unknown, everything waits on the splash page. Signed out, only the login and
// the two legal pages may be shown; signed in, splash and login lead to /home. Each target is
// itself allowed under the same status, so this rule settles after one redirect.
std::optional<QString> appRedirect(AuthStatus status, const QString& path) {
  static const QString splash = QStringLiteral("/splash");
  static const QString login = QStringLiteral("/login");
  switch (status) {
    case AuthStatus::unknown:
      if (path == splash) return std::nullopt;
      return splash;
    case AuthStatus::signedOut:
      if (path == login || path == QLatin1String("/legal/terms") || path == QLatin1String("/legal/privacy"))
        return std::nullopt;
      return login;
    case AuthStatus::signedIn:
      if (path == splash || path == login) return QStringLiteral("/home");
      return std::nullopt;
  }
  return std::nullopt;
}

Location parseLocation(const QString& text) {
  const QUrl url(text.trimmed().isEmpty() ? QStringLiteral("/") : text.trimmed());
  Location loc;
  loc.path = url.path(QUrl::FullyDecoded);
  // An empty path or a bare slash means the initial location. A trailing slash is dropped next, so
  // "/servers/" and "/servers" find the same route.
  if (loc.path.isEmpty() || loc.path == QLatin1String("/")) loc.path = AppRouter::kInitialLocation;
  if (loc.path.size() > 1 && loc.path.endsWith(QLatin1Char('/'))) loc.path.chop(1);
  const QUrlQuery query(url);
  // The first value of a repeated name wins: "/servers?a=1&a=2" gives the query {a: 1}, while the
  // text below keeps both pairs.
  for (const auto& [name, value] : query.queryItems(QUrl::FullyDecoded))
    if (!loc.query.contains(name)) loc.query.insert(name, value);
  loc.text = loc.path;
  if (!query.isEmpty()) loc.text += QLatin1Char('?') + query.toString(QUrl::FullyEncoded);
  return loc;
}

QVariantMap pageEntryToVariant(const PageEntry& entry) {
  return {{QStringLiteral("key"), entry.key},
          {QStringLiteral("path"), entry.path},
          {QStringLiteral("location"), entry.location},
          {QStringLiteral("kind"), kindName(entry.kind)},
          {QStringLiteral("query"), entry.query}};
}

AppRouter::AppRouter(AuthService* auth, QString initialLocation, RedirectRule rule, QObject* parent)
    : QObject(parent), _auth(auth), _rule(std::move(rule)) {
  if (_auth) connect(_auth, &AuthService::changed, this, &AppRouter::_onAuthChanged);
  // An empty initial location parses to /splash. The second attempt covers a start location that
  // has no route or redirects too often, so that the router does not begin with an empty stack.
  if (!_navigate(initialLocation, Mode::go) && _top.empty()) _navigate(kInitialLocation, Mode::go);
}

AppRouter* AppRouter::create(QQmlEngine* engine, QJSEngine*) {
  const QmlServices* services = QmlServices::of(engine);
  if (AppRouter* published = services ? services->service<AppRouter>() : nullptr) {
    // The QML engine would otherwise take ownership of the singleton it is handed and delete it
    // along with itself.
    QJSEngine::setObjectOwnership(published, QJSEngine::CppOwnership);
    return published;
  }
  // Built here, the QML engine owns it.
  return new AppRouter(services ? services->service<AuthService>() : nullptr);
}

// With the shell on top, this is the location of the current tab's top page, not the shell's own
// entry.
QString AppRouter::location() const {
  if (_top.empty()) return {};
  if (_shellOnTop()) {
    const auto& stack = _branches[size_t(_currentBranch)];
    return stack.empty() ? QString() : stack.back().location;
  }
  return _top.back().location;
}

bool AppRouter::_shellOnTop() const {
  return !_top.empty() && _top.back().path == kShellPath;
}

bool AppRouter::go(const QString& location) {
  return _navigate(location, Mode::go);
}
bool AppRouter::push(const QString& location) {
  return _navigate(location, Mode::push);
}

// The last page of a tab cannot be popped: with the shell on top and one page in the tab, the
// top-level stack holds the shell alone.
bool AppRouter::canPop() const {
  if (_shellOnTop() && _branches[size_t(_currentBranch)].size() > 1) return true;
  return _top.size() > 1;
}

bool AppRouter::pop() {
  if (!canPop()) return false;
  // These copies are taken before the pop, so that the pop and a possible redirect below are
  // reported together as one change.
  const auto oldTop = _top;
  const auto oldBranches = _branches;
  const QString oldLocation = location();
  const int oldBranch = _currentBranch;
  if (_shellOnTop() && _branches[size_t(_currentBranch)].size() > 1)
    _branches[size_t(_currentBranch)].pop_back();
  else
    _top.pop_back();
  qCDebug(lcRouter).noquote() << "[AppRouter] pop to" << location();
  // The page uncovered may have been left behind by a change of session while it was hidden;
  // it is redirected before anything shows it.
  if (const auto target = _rule(_auth ? _auth->status() : AuthStatus::signedOut, parseLocation(location()).path)) {
    // _place() is used here instead of _navigate(), which would send signals of its own. If the
    // target cannot be resolved or has no route, the popped state stands.
    if (const std::optional<Location> loc = _resolve(*target)) {
      if (const RouteDef* route = findRoute(loc->path)) {
        _place(*loc, *route, Mode::go);
        _setError({});
      }
    }
  }
  _emitChanges(oldTop, oldBranches, oldBranch, oldLocation);
  return true;
}

// Follows the rule from the requested location until it gives no target or points at the location
// already reached. Nothing on the stacks changes here; on failure only the error is set.
std::optional<Location> AppRouter::_resolve(const QString& text) {
  Location loc = parseLocation(text);
  const AuthStatus status = _auth ? _auth->status() : AuthStatus::signedOut;
  for (int redirects = 0;; ++redirects) {
    const std::optional<QString> target = _rule(status, loc.path);
    if (!target || parseLocation(*target).text == loc.text) return loc;
    // With a limit of 5, five redirects are followed and a sixth target fails the navigation.
    if (redirects >= kRedirectLimit) {
      qCWarning(lcRouter).noquote() << "[AppRouter] redirect limit reached going to" << parseLocation(text).path;
      _setError(QStringLiteral("Too many redirects for %1").arg(parseLocation(text).path));
      return std::nullopt;
    }
    loc = parseLocation(*target);
  }
}

bool AppRouter::_navigate(const QString& text, Mode mode) {
  const std::optional<Location> loc = _resolve(text);
  // Both failure exits come before _apply(), so a failed navigation leaves the stacks as they
  // were.
  if (!loc) return false;
  const RouteDef* route = findRoute(loc->path);
  if (!route) {
    qCWarning(lcRouter).noquote() << "[AppRouter] no route for" << loc->path;
    _setError(QStringLiteral("Page not found: %1").arg(loc->path));
    return false;
  }
  // A redirected push lands as a fresh location rather than on top of the page that led there.
  const bool redirected = loc->path != parseLocation(text).path;
  _apply(*loc, *route, redirected ? Mode::go : mode);
  _setError({});
  return true;
}

PageEntry AppRouter::_entry(const Location& loc, const RouteDef& route) {
  PageEntry entry;
  // Even a go to the location already shown gets a new key, so stackChange() sees a different page
  // and the views are told to replace it.
  entry.key = _nextKey++;
  entry.path = loc.path;
  entry.location = loc.text;
  entry.kind = route.kind;
  entry.query = loc.query;
  return entry;
}

void AppRouter::_resetBranches() {
  for (auto& stack : _branches) stack.clear();
  _currentBranch = 0;
}

// The snapshots must be taken before _place(), which changes the stacks in place.
void AppRouter::_apply(const Location& loc, const RouteDef& route, Mode mode) {
  const auto oldTop = _top;
  const auto oldBranches = _branches;
  const int oldBranch = _currentBranch;
  const QString oldLocation = location();
  _place(loc, route, mode);
  _emitChanges(oldTop, oldBranches, oldBranch, oldLocation);
}

// Pushing /settings over /home leaves the top-level stack as shell, /settings and keeps the tab's
// pages underneath. Going to /login instead leaves /login alone and, with the shell gone, empties
// the tabs.
void AppRouter::_place(const Location& loc, const RouteDef& route, Mode mode) {
  const int branch = branchOf(route.place);
  if (branch < 0) {
    if (mode == Mode::go) _top.clear();
    _top.push_back(_entry(loc, route));
    // Tab pages live only as long as the shell entry. A push over the shell keeps them; a go that
    // removed it drops them.
    if (std::none_of(_top.begin(), _top.end(), [](const PageEntry& e) { return e.path == kShellPath; }))
      _resetBranches();
  } else {
    auto shell = std::find_if(_top.begin(), _top.end(), [](const PageEntry& e) { return e.path == kShellPath; });
    // Entering the tabs from outside, for example from /login to /servers, builds a new shell with
    // empty tabs. The pages that were on the top-level stack are dropped, even for a push.
    if (shell == _top.end()) {
      _resetBranches();
      PageEntry shellEntry;
      shellEntry.key = _nextKey++;
      shellEntry.path = kShellPath;
      shellEntry.location = kShellPath;
      _top.clear();
      _top.push_back(shellEntry);
      mode = Mode::go;
    } else {
      // Copied because clear() invalidates the iterator. Putting the same entry back keeps its
      // key, so the shell counts as a page that stayed and its views are not replaced.
      const PageEntry shellEntry = *shell;
      // A go replaces the whole configuration; a push from a page above the shell lands in its tab.
      _top.clear();
      _top.push_back(shellEntry);
    }
    auto& stack = _branches[size_t(branch)];
    // Only the target tab is cleared; the other tabs keep their pages. A push to a route of
    // another tab also switches to that tab.
    if (mode == Mode::go) stack.clear();
    stack.push_back(_entry(loc, route));
    _currentBranch = branch;
  }
  qCDebug(lcRouter).noquote() << (mode == Mode::go ? "[AppRouter] go" : "[AppRouter] push") << loc.path;
}

void AppRouter::goBranch(int index) {
  if (index < 0 || index >= kBranchCount) return;
  if (std::none_of(_top.begin(), _top.end(), [](const PageEntry& e) { return e.path == kShellPath; })) return;
  auto& stack = _branches[size_t(index)];
  const QString initial = branchInitialLocations()[size_t(index)];
  // The current tab goes back to its first page, and a tab not yet visited gets one. Another tab
  // that has pages is shown as it was left.
  if (index == _currentBranch || stack.empty()) {
    // Back to the branch's initial location; its first page survives when it already is that page.
    if (!stack.empty() && stack.front().location == initial && _shellOnTop()) {
      if (stack.size() == 1) return;
      const auto oldTop = _top;
      const auto oldBranches = _branches;
      const QString oldLocation = location();
      // Cutting the stack keeps the first page's key, so /home, /servers, /balance shrinks to
      // /home and is reported as popped with one page kept.
      stack.resize(1);
      _emitChanges(oldTop, oldBranches, _currentBranch, oldLocation);
      return;
    }
    // Reached when the tab is empty, starts with another location, or is covered by a top-level
    // page such as /settings. The navigation also takes such covering pages away.
    _navigate(initial, Mode::go);
    return;
  }
  const auto oldTop = _top;
  const auto oldBranches = _branches;
  const int oldBranch = _currentBranch;
  const QString oldLocation = location();
  while (!_shellOnTop()) _top.pop_back();
  // The loop above ends at the shell entry, whose presence was checked on entry. The switch is
  // reported first; a redirect after it is a separate navigation with its own signals.
  _currentBranch = index;
  _emitChanges(oldTop, oldBranches, oldBranch, oldLocation);
  // The tab's page is subject to the same rule as any other location.
  if (const auto target = _rule(_auth ? _auth->status() : AuthStatus::signedOut, parseLocation(location()).path))
    _navigate(*target, Mode::go);
}

void AppRouter::_onAuthChanged() {
  const QString current = location();
  const AuthStatus status = _auth ? _auth->status() : AuthStatus::signedOut;
  const Location loc = parseLocation(current);
  // The page stays untouched when the new status allows it. Otherwise navigating to the current
  // location lets _resolve() find where the session should be.
  if (_rule(status, loc.path)) _navigate(current, Mode::go);
}

QVariantList AppRouter::branchStack(int index) const {
  QVariantList list;
  if (index < 0 || index >= kBranchCount) return list;
  for (const PageEntry& entry : _branches[size_t(index)]) list.append(pageEntryToVariant(entry));
  return list;
}

// Keys [1, 2] to [1, 2, 3] is pushed with 2 kept, [1, 2, 3] to [1] is popped with 1 kept, and [1,
// 2] to [1, 4] is replaced with 1 kept. A first page on an empty stack counts as pushed, while
// emptying a stack counts as replaced.
StackChange stackChange(const std::vector<PageEntry>& before, const std::vector<PageEntry>& after) {
  size_t kept = 0;
  while (kept < before.size() && kept < after.size() && before[kept].key == after[kept].key) ++kept;
  StackChange change{StackChangeKind::replaced, int(kept)};
  if (kept == before.size() && kept == after.size())
    change.kind = StackChangeKind::none;
  else if (kept == before.size() && after.size() == kept + 1)
    change.kind = StackChangeKind::pushed;
  else if (kept == after.size() && kept > 0)
    change.kind = StackChangeKind::popped;
  return change;
}

QVariantList AppRouter::topStackVariant() const {
  QVariantList list;
  for (const PageEntry& entry : _top) list.append(pageEntryToVariant(entry));
  return list;
}

QString AppRouter::screenUrl(const QString& path) const {
  if (path == kShellPath) return kQmlRoot + QStringLiteral("ui/shell/AppShell.qml");
  const RouteDef* route = findRoute(path);
  // The same resource is named ":/" for QFile and "qrc:/" for QML. An unknown path and a route
  // whose file is absent both end at the placeholder.
  if (route && QFile::exists(QStringLiteral(":/qt/qml/Orvex/") + route->screen)) return kQmlRoot + route->screen;
  return kQmlRoot + kPlaceholder;
}

void AppRouter::_setError(const QString& error) {
  if (_error == error) return;
  _error = error;
  Q_EMIT errorChanged();
}

// Runs after the state has been changed, so handlers that read the router see the new stacks.
// navigated() goes out last and without a comparison, because canGoBack depends on it.
void AppRouter::_emitChanges(const std::vector<PageEntry>& oldTop,
                             const std::array<std::vector<PageEntry>, kBranchCount>& oldBranches, int oldBranch,
                             const QString& oldLocation) {
  // Sends the detailed signal and returns whether the stack changed, which decides if the plain
  // signal follows.
  const auto tell = [this](int stack, const StackChange& change) {
    switch (change.kind) {
      case StackChangeKind::none: return false;
      case StackChangeKind::pushed: Q_EMIT stackChanged(stack, Pushed, change.kept); break;
      case StackChangeKind::popped: Q_EMIT stackChanged(stack, Popped, change.kept); break;
      case StackChangeKind::replaced: Q_EMIT stackChanged(stack, Replaced, change.kept); break;
    }
    return true;
  };
  if (tell(kTopStack, stackChange(oldTop, _top))) Q_EMIT topStackChanged();
  for (int i = 0; i < kBranchCount; ++i)
    if (tell(i, stackChange(oldBranches[size_t(i)], _branches[size_t(i)]))) Q_EMIT branchStackChanged(i);
  if (oldBranch != _currentBranch) Q_EMIT currentBranchChanged();
  if (oldLocation != location()) Q_EMIT locationChanged();
  Q_EMIT navigated();
}

}  // namespace orvex

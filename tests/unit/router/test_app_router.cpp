/*
 * Tests the redirect rule on its own as a table, then the router that applies it. Most tests build
 * an AppRouter on a FakeAuth, move it with go, push, pop, goBranch or a change of auth status, and
 * read back the location, the top stack and the tab stacks. The fake is declared before its
 * router, so it outlives the router that holds its address. The later tests watch the signals too:
 * how many come, in what order, and how a stack change is worked out from page keys.
 */
#include <QMetaEnum>
#include <QSignalSpy>
#include <QTest>

#include "router/app_router.h"

using namespace orvex;

namespace {

// An auth service steered by hand: status() returns whatever the test last set, and changed() is
// emitted synchronously, so a test can check the router on the very next line without an event
// loop.
class FakeAuth : public AuthService {
 public:
  explicit FakeAuth(AuthStatus status) : _status(status) {}
  AuthStatus status() const override { return _status; }
  bool signingIn() const override { return false; }
  const std::optional<AppUser>& currentUser() const override { return _user; }
  // The bare co_return makes this a coroutine that finishes without touching the status or
  // emitting changed().
  QCoro::Task<> restoreSession() override { co_return; }
  QCoro::Task<> refreshProfile() override { co_return; }
  // Goes through set(), so a sign-out reaches listeners the same way as any other status change.
  QCoro::Task<> signOut() override {
    set(AuthStatus::signedOut);
    co_return;
  }
  // The status is stored before the signal, because directly connected slots run inside the emit
  // and read status() there. The signal also goes out when the status is the same as before, which
  // everyAuthChangeRerunsTheRedirect uses to rerun the rule with nothing changed.
  void set(AuthStatus status) {
    _status = status;
    Q_EMIT changed();
  }

 private:
  AuthStatus _status;
  // Stays empty. It is a member because currentUser() returns a reference, which needs an object
  // that lives as long as the service.
  std::optional<AppUser> _user;
};

// Takes the location, not the path, so a query stays visible in comparisons, as in
// "/subscription?plan=basic". The shell's own entry shows up as "shell".
QStringList paths(const std::vector<PageEntry>& stack) {
  QStringList out;
  for (const auto& e : stack) out << e.location;
  return out;
}

}  // namespace

// A test data column needs a metatype for its type. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(orvex::AuthStatus)

class TestAppRouter : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void redirectTable_data() {
    QTest::addColumn<AuthStatus>("status");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");  // empty: no redirect
    // Fifteen paths under three statuses give 45 rows, so a new route added here is checked for
    // each status at once.
    const QStringList all{"/splash",      "/login",         "/settings", "/support",      "/language",
                          "/legal/terms", "/legal/privacy", "/home",     "/balance",      "/servers",
                          "/devices",     "/bonuses",       "/profile",  "/subscription", "/engine-log"};
    for (const QString& p : all) {
      // While the status is unknown even "/login" and the legal pages wait on the splash page.
      QTest::addRow("unknown %s", qPrintable(p)) << AuthStatus::unknown << p << (p == "/splash" ? "" : "/splash");
      // Signed out, "/splash" is not open either: it leads on to "/login", as do "/settings" and
      // "/support".
      const bool openWhenOut = p == "/login" || p == "/legal/terms" || p == "/legal/privacy";
      QTest::addRow("signedOut %s", qPrintable(p)) << AuthStatus::signedOut << p << (openWhenOut ? "" : "/login");
      const bool leavesWhenIn = p == "/splash" || p == "/login";
      QTest::addRow("signedIn %s", qPrintable(p)) << AuthStatus::signedIn << p << (leavesWhenIn ? "/home" : "");
    }
  }
  void redirectTable() {
    QFETCH(AuthStatus, status);
    QFETCH(QString, path);
    QFETCH(QString, expected);
    // No redirect becomes a null QString, which compares equal to the empty text in the table.
    QCOMPARE(appRedirect(status, path).value_or(QString()), expected);
  }

  // The router lands where the rule says, whatever the requested location.
  void navigationFollowsAuth_data() {
    QTest::addColumn<AuthStatus>("status");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("expected");
    QTest::newRow("start unknown") << AuthStatus::unknown << ""
                                   << "/splash";
    QTest::newRow("slash is splash") << AuthStatus::unknown << "/"
                                     << "/splash";
    QTest::newRow("signed out to profile") << AuthStatus::signedOut << "/profile"
                                           << "/login";
    QTest::newRow("signed out to privacy") << AuthStatus::signedOut << "/legal/privacy"
                                           << "/legal/privacy";
    QTest::newRow("signed in to login") << AuthStatus::signedIn << "/login"
                                        << "/home";
    QTest::newRow("signed in to servers") << AuthStatus::signedIn << "/servers"
                                          << "/servers";
    QTest::newRow("signed in to settings") << AuthStatus::signedIn << "/settings"
                                           << "/settings";
  }
  void navigationFollowsAuth() {
    QFETCH(AuthStatus, status);
    QFETCH(QString, target);
    QFETCH(QString, expected);
    FakeAuth auth(status);
    AppRouter router(&auth);
    // An empty target skips go(), so that row checks where the constructor alone lands. go()
    // returns true even when the rule sends it elsewhere: "/profile" while signed out succeeds and
    // ends on "/login".
    if (!target.isEmpty()) QVERIFY(router.go(target));
    QCOMPARE(router.location(), expected);
  }

  // Landing on "/login" rules out the unknown status, which would have given "/splash". The legal
  // page then opens as it does for someone signed out.
  void missingAuthServiceCountsAsSignedOut() {
    AppRouter router(nullptr);
    QCOMPARE(router.location(), QStringLiteral("/login"));
    QVERIFY(router.go("/legal/terms"));
    QCOMPARE(router.location(), QStringLiteral("/legal/terms"));
  }

  void everyAuthChangeRerunsTheRedirect() {
    FakeAuth auth(AuthStatus::unknown);
    AppRouter router(&auth);
    // Attached after construction, so the first landing on "/splash" is not counted. The four
    // signals expected below are "/home", "/settings", "/login" and "/home" again.
    QSignalSpy location(&router, &AppRouter::locationChanged);
    QCOMPARE(router.location(), QStringLiteral("/splash"));

    auth.set(AuthStatus::signedIn);
    QCOMPARE(router.location(), QStringLiteral("/home"));
    // The top stack holds only the shell here; "/home" itself lies on the tab's stack, and
    // location() reports that page.
    QCOMPARE(router.topStack().size(), size_t(1));
    QCOMPARE(router.topStack().front().path, AppRouter::kShellPath);

    router.push("/settings");
    QCOMPARE(router.location(), QStringLiteral("/settings"));
    auth.set(AuthStatus::signedOut);
    QCOMPARE(router.location(), QStringLiteral("/login"));
    QCOMPARE(paths(router.topStack()), QStringList{"/login"});
    // Leaving the shell drops the tab stacks with it.
    QVERIFY(router.branch(0).empty());

    auth.set(AuthStatus::signedIn);
    QCOMPARE(router.location(), QStringLiteral("/home"));
    QCOMPARE(location.count(), 4);

    // A change that the rule has nothing to say about leaves the page where it is.
    router.go("/servers");
    // The key identifies one page instance. Comparing paths would not notice the page being
    // replaced by a fresh one at the same location.
    const int key = router.branch(0).back().key;
    auth.set(AuthStatus::signedIn);
    QCOMPARE(router.branch(0).back().key, key);
  }

  void redirectLimitStopsALoop() {
    FakeAuth auth(AuthStatus::signedIn);
    // A rule that bounces between two locations forever.
    int calls = 0;
    // The third argument takes the place of the standard rule. It answers nothing for "/home", so
    // the router can settle there first.
    AppRouter router(&auth, "/home", [&calls](AuthStatus, const QString& path) -> std::optional<QString> {
      ++calls;
      if (path == "/settings") return QStringLiteral("/support");
      if (path == "/support") return QStringLiteral("/settings");
      return std::nullopt;
    });
    // Drops any calls made during construction, so that only those of go() are counted.
    calls = 0;
    QVERIFY(!router.go("/settings"));
    // The rule is asked once for the requested location and once after each permitted redirect;
    // the last answer, one redirect too many, is what makes go() fail.
    QCOMPARE(calls, AppRouter::kRedirectLimit + 1);
    QVERIFY(!router.error().isEmpty());
    QCOMPARE(router.location(), QStringLiteral("/home"));

    // Five redirects in a row are still allowed.
    AppRouter chain(&auth, "/home", [](AuthStatus, const QString& path) -> std::optional<QString> {
      // Six locations make five hops: "/settings" is sent on step by step until "/balance", the
      // last entry, gets no redirect. A path outside the list, such as "/home", gives index -1 and
      // is left alone too.
      static const QStringList hops{"/settings", "/support", "/language", "/legal/terms", "/legal/privacy", "/balance"};
      const auto i = hops.indexOf(path);
      if (i >= 0 && i + 1 < hops.size()) return hops[i + 1];
      return std::nullopt;
    });
    QVERIFY(chain.go("/settings"));
    QCOMPARE(chain.location(), QStringLiteral("/balance"));
    QVERIFY(chain.error().isEmpty());
  }

  void unknownPathIsRefused() {
    FakeAuth auth(AuthStatus::signedIn);
    AppRouter router(&auth, "/home");
    // A refused move returns false, keeps the current page and leaves a text in error().
    QVERIFY(!router.go("/nowhere"));
    QCOMPARE(router.location(), QStringLiteral("/home"));
    QVERIFY(!router.error().isEmpty());
  }

  void subscriptionQuery_data() {
    QTest::addColumn<QString>("location");
    QTest::addColumn<QVariant>("plan");
    QTest::newRow("with plan") << "/subscription?plan=premium" << QVariant(QStringLiteral("premium"));
    QTest::newRow("none") << "/subscription" << QVariant();
    QTest::newRow("encoded") << "/subscription?plan=family%20pack" << QVariant(QStringLiteral("family pack"));
    // A parameter with no value is an empty string, while a missing one is an invalid QVariant;
    // the two must stay distinguishable.
    QTest::newRow("empty value") << "/subscription?plan=" << QVariant(QString(""));
    QTest::newRow("other parameter") << "/subscription?ref=x" << QVariant();
  }
  void subscriptionQuery() {
    QFETCH(QString, location);
    QFETCH(QVariant, plan);
    FakeAuth auth(AuthStatus::signedIn);
    AppRouter router(&auth, "/home");
    QVERIFY(router.push(location));
    // Refers into the tab's stack, so the router must not be moved while this is in use.
    const PageEntry& top = router.branch(2).back();
    QCOMPARE(top.path, QStringLiteral("/subscription"));
    QCOMPARE(top.query.value("plan"), plan);
    // The push started in tab 0, but the route belongs to tab 2, so the router switches tabs.
    QCOMPARE(router.currentBranch(), 2);
    QCOMPARE(pageEntryToVariant(top).value("kind").toString(), QStringLiteral("fade"));
  }

  void tabsKeepTheirStacks() {
    FakeAuth auth(AuthStatus::signedIn);
    AppRouter router(&auth, "/home");
    QSignalSpy branchSpy(&router, &AppRouter::branchStackChanged);
    router.push("/servers");
    QCOMPARE(paths(router.branch(0)), (QStringList{"/home", "/servers"}));
    const int serversKey = router.branch(0).back().key;

    router.goBranch(2);
    QCOMPARE(router.location(), QStringLiteral("/profile"));
    router.push("/subscription?plan=basic");
    QCOMPARE(paths(router.branch(2)), (QStringList{"/profile", "/subscription?plan=basic"}));

    // Back to Home: the tab is where it was left, the very same page.
    branchSpy.clear();
    router.goBranch(0);
    QCOMPARE(router.location(), QStringLiteral("/servers"));
    QCOMPARE(router.branch(0).back().key, serversKey);
    // Switching to a tab that already has pages changes no stack, so no stack signal may come.
    QCOMPARE(branchSpy.count(), 0);
    QCOMPARE(paths(router.branch(2)), (QStringList{"/profile", "/subscription?plan=basic"}));

    // Tapping the current tab again resets it to its first page.
    const int homeKey = router.branch(0).front().key;
    router.goBranch(0);
    QCOMPARE(paths(router.branch(0)), QStringList{"/home"});
    // The bottom page survives the reset with its key: the pages above it are popped, nothing is
    // rebuilt.
    QCOMPARE(router.branch(0).front().key, homeKey);
    QCOMPARE(branchSpy.count(), 1);
    QCOMPARE(paths(router.branch(2)), (QStringList{"/profile", "/subscription?plan=basic"}));
  }

  void resetReturnsToInitialLocationAfterGo() {
    FakeAuth auth(AuthStatus::signedIn);
    AppRouter router(&auth, "/home");
    // Routes of a tab are siblings: going straight to one leaves only it on the tab's stack.
    QVERIFY(router.go("/servers"));
    QCOMPARE(paths(router.branch(0)), QStringList{"/servers"});
    QVERIFY(!router.canPop());
    // "/home" was not on the stack this time, so the reset has to bring in the tab's initial
    // location instead of popping down to it.
    router.goBranch(0);
    QCOMPARE(paths(router.branch(0)), QStringList{"/home"});
  }

  void popWalksTheVisibleStack() {
    FakeAuth auth(AuthStatus::signedIn);
    AppRouter router(&auth, "/home");
    router.push("/balance");
    router.push("/settings");
    router.push("/language");
    // "/balance" is a tab route and went onto the tab's stack. Only the other two lie above the
    // shell, so pop() takes them off first and then goes on inside the tab, until "/home" is left
    // and it returns false.
    QCOMPARE(paths(router.topStack()), (QStringList{"shell", "/settings", "/language"}));
    QVERIFY(router.pop());
    QCOMPARE(router.location(), QStringLiteral("/settings"));
    QVERIFY(router.pop());
    QCOMPARE(router.location(), QStringLiteral("/balance"));
    QVERIFY(router.pop());
    QCOMPARE(router.location(), QStringLiteral("/home"));
    QVERIFY(!router.pop());
    QCOMPARE(router.location(), QStringLiteral("/home"));
  }

  // Signed out while reading a legal page above the shell: going back must not uncover the tabs.
  void popReappliesTheRedirect() {
    FakeAuth auth(AuthStatus::signedIn);
    AppRouter router(&auth, "/home");
    router.push("/servers");
    router.push("/legal/terms");
    QCOMPARE(paths(router.topStack()), (QStringList{"shell", "/legal/terms"}));
    auth.set(AuthStatus::signedOut);
    // The legal page is open to someone signed out, so the rule leaves it in place, with the shell
    // and its tab still underneath.
    QCOMPARE(router.location(), QStringLiteral("/legal/terms"));

    QSignalSpy location(&router, &AppRouter::locationChanged);
    QSignalSpy top(&router, &AppRouter::topStackChanged);
    QStringList seen;
    // The spy only counts; this records which location is readable at the moment of each signal,
    // so a brief stop at "/servers" would show.
    connect(&router, &AppRouter::locationChanged, this, [&] { seen << router.location(); });
    QVERIFY(router.pop());
    QCOMPARE(router.location(), QStringLiteral("/login"));
    QCOMPARE(paths(router.topStack()), QStringList{"/login"});
    QVERIFY(router.branch(0).empty());
    // The tab under the page is never published on the way.
    QCOMPARE(seen, QStringList{"/login"});
    // The pop and the redirect after it reach the views as a single change of the top stack.
    QCOMPARE(top.count(), 1);
    QVERIFY(!router.canPop());

    // A pop the rule has nothing to say about stays a plain pop.
    auth.set(AuthStatus::signedIn);
    // Signing in again has already moved "/login" to "/home", which is why the tab starts from
    // there.
    router.push("/servers");
    router.push("/settings");
    QVERIFY(router.pop());
    QCOMPARE(router.location(), QStringLiteral("/servers"));
    QCOMPARE(paths(router.branch(0)), (QStringList{"/home", "/servers"}));
  }

  void pushingATabRouteFromAboveTheShellLandsInItsTab() {
    FakeAuth auth(AuthStatus::signedIn);
    AppRouter router(&auth, "/home");
    router.push("/settings");
    router.push("/subscription");
    // "/settings" is dropped, since it would otherwise cover the page just opened in the tab.
    QCOMPARE(paths(router.topStack()), QStringList{"shell"});
    QCOMPARE(router.currentBranch(), 2);
    QCOMPARE(router.location(), QStringLiteral("/subscription"));
  }

  // Each stack's views are told what happened to it, before the stack's own signal: the kind of
  // change and how many pages at the bottom stayed.
  void stacksTellHowTheyChanged_data() {
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QString>("step");
    QTest::addColumn<QStringList>("events");
    const QStringList signedIn{"go /home"};
    // Events read as stack, kind, pages kept: here tab 0 was pushed to and its one page stayed.
    // Stack -1 is the top stack.
    QTest::newRow("push in the tab") << signedIn << "push /servers" << QStringList{"0 pushed 1"};
    QTest::newRow("push above the shell") << signedIn << "push /settings" << QStringList{"-1 pushed 1"};
    QTest::newRow("pop in the tab") << QStringList{"go /home", "push /servers"} << "pop" << QStringList{"0 popped 1"};
    QTest::newRow("pop above the shell") << QStringList{"go /home", "push /settings", "push /language"} << "pop"
                                         << QStringList{"-1 popped 2"};
    // go() keeps no page even when the target is already at the bottom, whereas the tab reset
    // below ends on the same location as a pop that keeps one.
    QTest::newRow("go within the tab") << QStringList{"go /home", "push /servers"} << "go /home"
                                       << QStringList{"0 replaced 0"};
    // Leaving the shell changes two stacks, the top one reported first and then the emptied tab.
    QTest::newRow("go to a page above the shell")
        << signedIn << "go /settings" << QStringList{"-1 replaced 0", "0 replaced 0"};
    QTest::newRow("reset of the current tab")
        << QStringList{"go /home", "push /servers"} << "branch 0" << QStringList{"0 popped 1"};
    // A tab opened for the first time grows from empty to one page, hence a push with nothing
    // kept.
    QTest::newRow("another tab opened") << signedIn << "branch 2" << QStringList{"2 pushed 0"};
    QTest::newRow("back to a kept tab") << QStringList{"go /home", "branch 2"} << "branch 0" << QStringList{};
  }

  void stacksTellHowTheyChanged() {
    QFETCH(QStringList, before);
    QFETCH(QString, step);
    QFETCH(QStringList, events);
    FakeAuth auth(AuthStatus::signedIn);
    AppRouter router(&auth, "/home");
    const auto run = [&router](const QString& command) {
      // Everything after the first space: "/servers" for "push /servers", empty for "pop".
      // Commands matched by no prefix are taken as "branch N".
      const QString argument = command.section(QLatin1Char(' '), 1);
      if (command.startsWith(QLatin1String("go ")))
        router.go(argument);
      else if (command.startsWith(QLatin1String("push ")))
        router.push(argument);
      else if (command == QLatin1String("pop"))
        router.pop();
      else
        router.goBranch(argument.toInt());
    };
    // Runs before the connections below, so only the events of the step itself are recorded.
    for (const QString& command : before) run(command);

    QStringList seen;
    // Stays true for a step that signals nothing; one stack signal arriving ahead of its
    // stackChanged turns it false for good.
    bool toldFirst = true;
    connect(&router, &AppRouter::stackChanged, this, [&](int stack, AppRouter::Change change, int kept) {
      seen << QStringLiteral("%1 %2 %3")
                  .arg(stack)
                  .arg(QString::fromLatin1(QMetaEnum::fromType<AppRouter::Change>().valueToKey(change)).toLower())
                  .arg(kept);
    });
    connect(&router, &AppRouter::topStackChanged, this, [&] { toldFirst &= seen.join(' ').contains("-1 "); });
    connect(&router, &AppRouter::branchStackChanged, this,
            [&](int index) { toldFirst &= seen.join(' ').contains(QStringLiteral("%1 ").arg(index)); });
    run(step);
    QCOMPARE(seen, events);
    QVERIFY(toldFirst);
  }

  void stackChangeByKeys() {
    // Only the key is set, since the kind of change is judged by keys alone.
    const auto pages = [](std::initializer_list<int> keys) {
      std::vector<PageEntry> stack;
      for (int key : keys) stack.push_back(PageEntry{key});
      return stack;
    };
    const auto is = [](StackChange change, StackChangeKind kind, int kept) {
      return change.kind == kind && change.kept == kept;
    };
    // kept is the number of equal keys counted from the bottom, so two unchanged stacks of two
    // pages keep 2.
    QVERIFY(is(stackChange(pages({1, 2}), pages({1, 2})), StackChangeKind::none, 2));
    QVERIFY(is(stackChange(pages({}), pages({1})), StackChangeKind::pushed, 0));
    QVERIFY(is(stackChange(pages({1}), pages({1, 2})), StackChangeKind::pushed, 1));
    // Two new pages at once are no push.
    QVERIFY(is(stackChange(pages({1}), pages({1, 2, 3})), StackChangeKind::replaced, 1));
    // Unlike a push, a pop may take several pages at once, as long as what remains is the
    // untouched bottom of the old stack.
    QVERIFY(is(stackChange(pages({1, 2, 3}), pages({1})), StackChangeKind::popped, 1));
    // Emptied, or a new page in place of the top one: replaced.
    QVERIFY(is(stackChange(pages({1, 2}), pages({})), StackChangeKind::replaced, 0));
    QVERIFY(is(stackChange(pages({1, 2}), pages({1, 3})), StackChangeKind::replaced, 1));
    QVERIFY(is(stackChange(pages({1}), pages({4})), StackChangeKind::replaced, 0));
  }
};

// Starts a QCoreApplication without a GUI, so the tests run where there is no display.
QTEST_GUILESS_MAIN(TestAppRouter)
#include "test_app_router.moc"

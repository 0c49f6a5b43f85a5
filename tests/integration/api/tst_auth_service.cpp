/*
 * Drives sign-in, restore, refresh and sign-out through RealAuthService and checks the resulting
 * status, the stored token and the requests the backend logged. The service talks through an
 * ApiClient that reads its token from the TokenStore, which sits on the fixture's secure store, so
 * a token planted there reaches the backend by the real path. Telegram links go to an opener
 * lambda steered by a few flags, which can approve the login, refuse or throw. The objects are
 * rebuilt around each test, and the service has to go before the client and the token store it
 * refers to.
 */
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

#include "api/credential_stores.h"
#include "api/json_readers.h"
#include "auth/real_auth_service.h"
#include "backend_fixture.h"
#include "platform/secure_store.h"

using namespace orvex;
using namespace orvex::test;

namespace {

// A task that never suspends, so the answer is there as soon as the opener is called.
QCoro::Task<bool> opened(bool result) {
  co_return result;
}
// The unreachable co_return makes this function a coroutine. The exception is therefore kept in
// the task and thrown at whoever awaits it; without that line it would leave the call itself.
QCoro::Task<bool> openerThatThrows() {
  throw std::runtime_error("no handler");
  co_return false;
}

// Has the shape of ApiClient's token reader, and fails when awaited rather than when called, for
// the same reason as openerThatThrows().
QCoro::Task<std::optional<QString>> lockedStore() {
  throw SecureStoreError("Secure storage read failed: store locked");
  co_return std::nullopt;
}

QString loginOf(const QString& deepLink) {
  return deepLink.section(u'/', -1);
}

}  // namespace

// The session life cycle over the real client, token store and stand-in backend.
class TstAuthService : public QObject {
  Q_OBJECT

  BackendFixture f;
  // Members are destroyed in reverse order, so auth goes before api, and api before tokens. Keep
  // this order, as auth refers to both of the others.
  std::unique_ptr<TokenStore> tokens;
  std::unique_ptr<ApiClient> api;
  std::unique_ptr<RealAuthService> auth;
  // Links handed to the opener, recorded before it succeeds or fails, so a throwing opener still
  // counts as one attempt.
  QStringList openedLinks;
  // Approves the login at the backend from within the opener, which lets the first poll find it
  // approved.
  bool approveOnOpen = true;
  bool openerFails = false;
  // What the system answers when asked to open a link.
  bool openerAnswer = true;

  // Replaces tokens and api before auth, so a caller that already has a service must reset auth
  // first; otherwise the old one would refer to destroyed objects for a moment.
  void build(const QString& baseUrl) {
    tokens = std::make_unique<TokenStore>(&f.secure, f.preferences.get());
    // The lambda captures the plain pointer, not the member, so a client keeps reading the store
    // it was built with. That store has to live as long as requests are made.
    TokenStore* store = tokens.get();
    api = std::make_unique<ApiClient>([store] { return store->read(); }, baseUrl);
    auth = std::make_unique<RealAuthService>(
        *api,
        [this](QString link) {
          openedLinks << link;
          // Failing comes before approving: with openerFails set, the login stays pending until
          // the backend approves it by other means.
          if (openerFails) return openerThatThrows();
          if (approveOnOpen) f.backend->approveTelegramLogin(loginOf(link));
          return opened(openerAnswer);
        },
        *tokens);
    // Short polls keep the tests quick, and the waits of 400 ms further down are sized as four of
    // these intervals.
    auth->setPollIntervalForTesting(std::chrono::milliseconds(100));
  }

  // Writes below TokenStore, as if an earlier run had left the token behind.
  void storeToken(const QString& token) { f.secure.values.insert(QString::fromLatin1(TokenStore::kKey), token); }
  // Uses the literal key while storeToken() uses TokenStore::kKey. Tests that plant a token and
  // read it back therefore fail if the constant changes, which would sign out users with a token
  // under the old key.
  std::optional<QString> storedToken() const {
    return f.secure.values.contains("orvex_jwt") ? std::optional(f.secure.values["orvex_jwt"]) : std::nullopt;
  }
  // Matches by prefix, so the trailing slash matters: ".../telegram/session/" counts polls alone,
  // while ".../telegram/session" counts the creating request as well.
  int requestsTo(const QByteArray& prefix) const {
    int count = 0;
    for (const auto& request : f.backend->requests()) count += request.path.startsWith(prefix);
    return count;
  }

 private Q_SLOTS:
  // Qt Test calls this before each test function and each data row, so flags changed by one row
  // don't reach the next.
  void init() {
    f.start();
    openedLinks.clear();
    approveOnOpen = true;
    openerFails = false;
    openerAnswer = true;
    build(f.backend->baseUrl());
  }
  // Takes the service down first and the backend last, so nothing that could still send a request
  // outlives what it depends on.
  void cleanup() {
    auth.reset();
    api.reset();
    tokens.reset();
    f.stop();
  }

  void restoreWithoutToken() {
    QSignalSpy changed(auth.get(), &AuthService::changed);
    // Unknown is the state before the first restore; it differs from signedOut, which is a result.
    QCOMPARE(auth->status(), AuthStatus::unknown);
    runTask(auth->restoreSession());
    QCOMPARE(auth->status(), AuthStatus::signedOut);
    QVERIFY(!auth->currentUser());
    // With no token there is nothing to ask the backend, so a first start works without a network.
    QVERIFY(f.backend->requests().isEmpty());
    QCOMPARE(changed.size(), 1);
  }

  void restoreWithValidToken() {
    storeToken(f.backend->issueToken(QStringLiteral("u_demo")));
    runTask(auth->restoreSession());
    QCOMPARE(auth->status(), AuthStatus::signedIn);
    QCOMPARE(auth->currentUser()->displayName, QStringLiteral("Demo User"));
    QCOMPARE(auth->currentUser()->isActive, true);
    QCOMPARE(auth->userMap().value("planName").toString(), QStringLiteral("Premium"));
  }

  void restoreFailures_data() {
    QTest::addColumn<int>("status");  // 0: cut connection
    // Only 401 and 403 say that the token itself is refused, so only they remove it. Server errors
    // and a lost connection say nothing about the token, and it stays for a later try.
    QTest::addColumn<bool>("tokenKept");
    QTest::newRow("401") << 401 << false;
    QTest::newRow("403") << 403 << false;
    QTest::newRow("500") << 500 << true;
    QTest::newRow("503") << 503 << true;
    QTest::newRow("network error") << 0 << true;
  }
  // Each row ends signed out; what differs is whether the token survives.
  void restoreFailures() {
    QFETCH(int, status);
    QFETCH(bool, tokenKept);
    const QString token = f.backend->issueToken(QStringLiteral("u_demo"));
    storeToken(token);
    // Qt resends once after a cut without answer, so the backend keeps cutting.
    f.backend->addFault(QStringLiteral("/api/v1/app/profile"), status ? answer(status) : mode(dev::Fault::Mode::cut),
                        status ? 1 : 3);
    runTask(auth->restoreSession());
    QCOMPARE(auth->status(), AuthStatus::signedOut);
    QCOMPARE(storedToken(), tokenKept ? std::optional(token) : std::nullopt);
  }

  void restoreWithBackendUnreachableKeepsTheSession() {
    // Listening on port 0 lets the system pick a free port. Once the probe is closed nobody
    // listens there, so connecting is refused quickly instead of running into a timeout.
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 closedPort = probe.serverPort();
    probe.close();
    // The service made by init() refers to the client and store that build() is about to replace.
    auth.reset();
    build(QStringLiteral("http://127.0.0.1:%1/api/v1/app").arg(closedPort));
    const QString token = f.backend->issueToken(QStringLiteral("u_demo"));
    storeToken(token);
    // Restoring reports the failure through the status and does not throw, so a start without the
    // backend needs no special handling.
    runTask(auth->restoreSession());
    QCOMPARE(auth->status(), AuthStatus::signedOut);
    QCOMPARE(storedToken(), std::optional(token));
    // The next start, with the backend back, signs in silently.
    auth.reset();
    build(f.backend->baseUrl());
    runTask(auth->restoreSession());
    QCOMPARE(auth->status(), AuthStatus::signedIn);
  }

  void restoreWithUnreadableStoreSignsOut() {
    // The store fails from the first read on, so this covers the service's own read; the next test
    // covers the read made by the client.
    f.secure.failAll = true;
    runTask(auth->restoreSession());
    QCOMPARE(auth->status(), AuthStatus::signedOut);
  }

  void restoreWhoseRequestCannotReadTheTokenSignsOut() {
    // The first read succeeds; the profile request's own read finds the store locked.
    storeToken(f.backend->issueToken(QStringLiteral("u_demo")));
    // The old service refers to the client replaced in the next line. The token store stays, so
    // the service still finds a token there.
    auth.reset();
    api = std::make_unique<ApiClient>(&lockedStore, f.backend->baseUrl());
    // An empty opener is enough, as restoring a session opens no link.
    auth = std::make_unique<RealAuthService>(*api, UrlOpener(), *tokens);
    runTask(auth->restoreSession());
    QCOMPARE(auth->status(), AuthStatus::signedOut);
    QVERIFY(storedToken());  // kept for the next start
  }

  void telegramApproved() {
    QSignalSpy changed(auth.get(), &AuthService::changed);
    runTask(auth->signInWithTelegram());
    QCOMPARE(auth->status(), AuthStatus::signedIn);
    QCOMPARE(auth->currentUser()->displayName, QStringLiteral("Demo User"));
    QVERIFY(!auth->signingIn());
    QCOMPARE(openedLinks.size(), 1);
    // The link must be the one the backend issued, not one put together by the client.
    QVERIFY(openedLinks[0].startsWith(f.backend->origin() + QStringLiteral("/dev/telegram/")));
    QVERIFY(storedToken());
    // A lower bound, so that extra notifications during the sign-in don't break the test.
    QVERIFY(changed.size() >= 3);
  }

  void telegramApprovedAfterPendingPolls() {
    approveOnOpen = false;
    f.backend->setDemoMode(true);
    // With polls 100 ms apart, a delay of 350 ms leaves room for about three pending answers
    // before the approval, hence the bound of 3 below.
    f.backend->setTelegramAutoApproveDelay(350);
    runTask(auth->signInWithTelegram());
    QCOMPARE(auth->status(), AuthStatus::signedIn);
    QVERIFY(requestsTo("/api/v1/app/auth/telegram/session/") >= 3);
  }

  void telegramFailures_data() {
    // Holds either a bare status code or a JSON body sent with status 200; the test tells them
    // apart by whether the text parses as a number.
    QTest::addColumn<QString>("fault");  // how every poll is answered
    QTest::addColumn<QString>("message");
    const QString expired = QStringLiteral("The Telegram login link has expired. Please try again.");
    QTest::newRow("status expired") << R"({"status":"expired"})" << expired;
    QTest::newRow("404") << "404" << expired;
    QTest::newRow("410") << "410" << expired;
    QTest::newRow("403 blocked") << "403" << QStringLiteral("This Telegram account has been blocked.");
    // The token is a single space: a blank token counts as missing, and an approval alone does not
    // sign in.
    QTest::newRow("approved without token")
        << R"({"status":"approved","access_token":" "})"
        << QStringLiteral("Telegram approved the login but no session token was returned.");
    QTest::newRow("503") << "503" << QStringLiteral("The service is temporarily unavailable. Please try again.");
  }
  void telegramFailures() {
    QFETCH(QString, fault);
    QFETCH(QString, message);
    approveOnOpen = false;
    // "404" parses, giving 404 and true, so the answer is that status. A JSON text gives false and
    // is sent as the body of a 200.
    bool isStatus = false;
    const int status = fault.toInt(&isStatus);
    f.backend->addFault(QStringLiteral("/api/v1/app/auth/telegram/session/*"),
                        isStatus ? answer(status) : answer(200, fault.toUtf8()));
    const auto failure = apiFailure(auth->signInWithTelegram());
    QVERIFY(failure);
    QCOMPARE(failure->message(), message);
    QCOMPARE(auth->status(), AuthStatus::signedOut);
    QVERIFY(!auth->signingIn());
    QVERIFY(!storedToken());
    // One poll exactly: each of these answers ends the attempt, even the 503, which is not
    // retried.
    QCOMPARE(requestsTo("/api/v1/app/auth/telegram/session/"), 1);
  }

  void telegramNetworkErrorOnOnePollEndsTheSignIn() {
    approveOnOpen = false;
    // Three cuts outlast the resend Qt makes on its own, so the poll can't succeed on the second
    // try.
    f.backend->addFault(QStringLiteral("/api/v1/app/auth/telegram/session/*"), mode(dev::Fault::Mode::cut), 3);
    const auto failure = apiFailure(auth->signInWithTelegram());
    QVERIFY(failure);
    QVERIFY(failure->message().startsWith(QStringLiteral("Network error: ")));
    QCOMPARE(auth->status(), AuthStatus::signedOut);
    QVERIFY(!auth->signingIn());
    // No further polls after the failure.
    const int polls = requestsTo("/api/v1/app/auth/telegram/session/");
    // Four poll intervals, long enough for a leftover timer to show itself as a new request.
    test::spin(std::chrono::milliseconds(400));
    QCOMPARE(requestsTo("/api/v1/app/auth/telegram/session/"), polls);
  }

  // The opener approves this login, yet the sign-in times out: the deadline is checked before the
  // first poll is sent.
  void telegramLifetimeZeroTimesOutBeforeAnyPoll() {
    f.backend->setTelegramSessionLifetime(0);
    const auto failure = apiFailure(auth->signInWithTelegram());
    QVERIFY(failure);
    QCOMPARE(failure->message(), QStringLiteral("The Telegram login timed out. Please try again."));
    // No status code, because the client gave up by itself and no HTTP answer caused the failure.
    QCOMPARE(failure->statusCode(), std::optional<int>());
    QCOMPARE(requestsTo("/api/v1/app/auth/telegram/session/"), 0);
  }

  void telegramLifetimeRunsOut() {
    approveOnOpen = false;
    f.backend->setTelegramSessionLifetime(1);
    const auto failure = apiFailure(auth->signInWithTelegram());
    QVERIFY(failure);
    // Either the client's clock or the backend's runs out first; both end the attempt.
    QVERIFY2(failure->message() == QStringLiteral("The Telegram login timed out. Please try again.") ||
                 failure->message() == QStringLiteral("The Telegram login link has expired. Please try again."),
             qPrintable(failure->message()));
    // Shows that the attempt was polling and ran out of time, unlike the zero lifetime above,
    // which ends before any poll.
    QVERIFY(requestsTo("/api/v1/app/auth/telegram/session/") >= 2);
  }

  void unsafeLoginLinksAreNotOpened_data() {
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("opened");
    // The scheme decides: https and tg are opened, plain http only for a loopback address, and the
    // other forms here not at all.
    QTest::newRow("https") << "https://t.me/orvex_bot?start=abc" << true;
    QTest::newRow("tg") << "tg://resolve?domain=orvex_bot&start=abc" << true;
    QTest::newRow("http loopback") << "http://127.0.0.1:9/x" << true;
    QTest::newRow("http elsewhere") << "http://example.com/login" << false;
    QTest::newRow("file") << "file:///etc/passwd" << false;
    QTest::newRow("javascript") << "javascript:alert(1)" << false;
    QTest::newRow("program") << "C:\\Windows\\System32\\calc.exe" << false;
    QTest::newRow("empty") << "" << false;
  }
  // The login and its polls are both faked, so each row signs in and only the number of opened
  // links differs.
  void unsafeLoginLinksAreNotOpened() {
    QFETCH(QString, link);
    QFETCH(bool, opened);
    // These links don't come from the backend, so their last segment is no login id it could
    // approve: the https row would give "orvex_bot?start=abc".
    approveOnOpen = false;
    wire::Json session{{"token", "login-1"}, {"deep_link", link.toStdString()}, {"expires_in", 30}};
    f.backend->addFault(QStringLiteral("/api/v1/app/auth/telegram/session"),
                        answer(201, QByteArray::fromStdString(session.dump())));
    // Issued by the backend, so the profile request that follows the approval is accepted.
    const QString token = f.backend->issueToken(QStringLiteral("u_demo"));
    f.backend->addFault(QStringLiteral("/api/v1/app/auth/telegram/session/*"),
                        answer(200, "{\"status\":\"approved\",\"access_token\":\"" + token.toUtf8() + "\"}"));
    runTask(auth->signInWithTelegram());
    QCOMPARE(auth->status(), AuthStatus::signedIn);
    QCOMPARE(openedLinks.size(), opened ? 1 : 0);
  }

  // The opener throws before it can approve, so the approval has to come from demo mode after 200
  // ms. Signing in proves that polling outlives the failed opener.
  void failingOpenerStillPolls() {
    openerFails = true;
    f.backend->setDemoMode(true);
    f.backend->setTelegramAutoApproveDelay(200);
    runTask(auth->signInWithTelegram());
    QCOMPARE(openedLinks.size(), 1);
    QCOMPARE(auth->status(), AuthStatus::signedIn);
  }

  // What the screen learns of the link: the link itself when a person may open it by hand, and
  // whether the system took it (a handler that answers no, or fails, did not open it).
  void linkTriedTellsWhetherTheSystemOpenedIt_data() {
    QTest::addColumn<QString>("link");
    // "yes" and "no" are the opener's answers; "throws" makes it fail instead.
    QTest::addColumn<QString>("opener");  // "yes", "no", "throws"
    QTest::addColumn<QString>("offered");
    QTest::addColumn<bool>("opened");
    const QString https = QStringLiteral("https://t.me/orvex_bot?start=abc");
    QTest::newRow("opened") << https << "yes" << https << true;
    QTest::newRow("no handler") << https << "no" << https << false;
    QTest::newRow("handler failed") << https << "throws" << https << false;
    // The opener would say yes here, but it is not asked: a link that is not fit to open is
    // offered as empty and reported as not opened.
    QTest::newRow("link not fit to hand out") << "file:///etc/passwd"
                                              << "yes"
                                              << "" << false;
    QTest::newRow("no link") << ""
                             << "yes"
                             << "" << false;
  }
  void linkTriedTellsWhetherTheSystemOpenedIt() {
    QFETCH(QString, link);
    QFETCH(QString, opener);
    approveOnOpen = false;
    // For "throws" this is false too, but it has no effect, since openerFails is looked at first.
    openerAnswer = opener == u"yes";
    openerFails = opener == u"throws";
    wire::Json session{{"token", "login-1"}, {"deep_link", link.toStdString()}, {"expires_in", 30}};
    f.backend->addFault(QStringLiteral("/api/v1/app/auth/telegram/session"),
                        answer(201, QByteArray::fromStdString(session.dump())));
    const QString token = f.backend->issueToken(QStringLiteral("u_demo"));
    f.backend->addFault(QStringLiteral("/api/v1/app/auth/telegram/session/*"),
                        answer(200, "{\"status\":\"approved\",\"access_token\":\"" + token.toUtf8() + "\"}"));
    QSignalSpy tried(auth.get(), &AuthService::telegramLinkTried);
    runTask(auth->signInWithTelegram());
    // Sent once per attempt even when there is no link, so a screen can rely on it arriving.
    QCOMPARE(tried.size(), 1);
    // QTEST compares with the named column of the current data row.
    QTEST(tried[0][0].toString(), "offered");
    QTEST(tried[0][1].toBool(), "opened");
    // Not opened or opened, the sign-in goes on.
    QCOMPARE(auth->status(), AuthStatus::signedIn);
  }

  // A cancel while the approval is waited for: the service is free at once (the e-mail path
  // works), the waiting call ends as cancelled, polling stops and nothing of it lands later.
  void cancelWhileWaitingForTheApproval() {
    approveOnOpen = false;
    // With no token stored this moves the status from unknown to signedOut, the state the cancel
    // has to come back to.
    runTask(auth->restoreSession());
    std::exception_ptr ended;
    bool finished = false;
    // The references are passed as parameters because those are kept in the coroutine frame.
    // Captures would live in the temporary lambda, which is gone by the time the coroutine
    // resumes.
    auto waiting = [](QCoro::Task<> task, std::exception_ptr& out, bool& done) -> QCoro::Task<> {
      try {
        co_await std::move(task);
      } catch (...) {
        out = std::current_exception();
      }
      done = true;
    }(auth->signInWithTelegram(), ended, finished);
    // Waits with the event loop running until a poll is logged, so the cancel lands in the polling
    // phase and not while the login is being created.
    QTRY_VERIFY(requestsTo("/api/v1/app/auth/telegram/session/") >= 1);
    QVERIFY(auth->signingIn());
    // Created after the sign-in has begun, so it counts only the notification caused by the
    // cancel.
    QSignalSpy changed(auth.get(), &AuthService::changed);
    auth->cancelTelegramSignIn();
    QVERIFY(!auth->signingIn());
    QCOMPARE(changed.size(), 1);
    QCOMPARE(auth->status(), AuthStatus::signedOut);
    // The e-mail path, right away.
    runTask(auth->requestEmailCode(QStringLiteral("demo@orvex.test")));
    const QString code = *f.backend->lastEmailCode(QStringLiteral("demo@orvex.test"));
    // Started but not yet awaited, which shows that signingIn() is true as soon as the call
    // returns.
    auto emailSignIn = auth->signInWithEmailCode(QStringLiteral("demo@orvex.test"), code);
    QVERIFY(auth->signingIn());
    runTask(std::move(emailSignIn));
    QCOMPARE(auth->status(), AuthStatus::signedIn);
    // The cancelled call may end later than the cancel itself. The checks after this line make
    // sure its late end does not touch the e-mail session.
    QTRY_VERIFY(finished);
    QVERIFY(ended);
    QVERIFY_THROWS_EXCEPTION(TelegramSignInCancelled, std::rethrow_exception(ended));
    QVERIFY(!auth->signingIn());
    QCOMPARE(auth->status(), AuthStatus::signedIn);
    const int polls = requestsTo("/api/v1/app/auth/telegram/session/");
    spin(std::chrono::milliseconds(400));
    QCOMPARE(requestsTo("/api/v1/app/auth/telegram/session/"), polls);
    // Nothing to cancel now.
    auth->cancelTelegramSignIn();
    QCOMPARE(auth->status(), AuthStatus::signedIn);
  }

  void secondPressWhileSigningInDoesNothing() {
    dev::Fault slow;
    // Holds back the answer to the creating request for 300 ms, so the first sign-in is still
    // running when the next two calls arrive.
    slow.delayMs = 300;
    f.backend->addFault(QStringLiteral("/api/v1/app/auth/telegram/session"), slow);
    auto first = auth->signInWithTelegram();
    QVERIFY(auth->signingIn());
    auto second = auth->signInWithTelegram();
    // Ready at once means the call returned without waiting for anything; the same guard covers
    // the e-mail path below.
    QVERIFY(second.isReady());
    auto third = auth->signInWithEmailCode(QStringLiteral("demo@orvex.test"), QStringLiteral("123456"));
    QVERIFY(third.isReady());
    runTask(std::move(first));
    QCOMPARE(auth->status(), AuthStatus::signedIn);
    QCOMPARE(requestsTo("/api/v1/app/auth/telegram/session"), 2);  // one create, one poll
    QCOMPARE(requestsTo("/api/v1/app/auth/email/verify"), 0);
  }

  void emailSignIn() {
    // The blanks around the address are dropped: the code is then found under the bare address.
    runTask(auth->requestEmailCode(QStringLiteral(" demo@orvex.test ")));
    const QString code = *f.backend->lastEmailCode(QStringLiteral("demo@orvex.test"));
    runTask(auth->signInWithEmailCode(QStringLiteral("demo@orvex.test"), code));
    QCOMPARE(auth->status(), AuthStatus::signedIn);
    QVERIFY(!auth->signingIn());
    QVERIFY(storedToken());
  }

  void emailWrongCode() {
    runTask(auth->requestEmailCode(QStringLiteral("demo@orvex.test")));
    const QString code = *f.backend->lastEmailCode(QStringLiteral("demo@orvex.test"));
    // Picks a code that surely differs: "111111" if the real one happens to be "000000", otherwise
    // "000000".
    const QString wrong = code == u"000000" ? QStringLiteral("111111") : QStringLiteral("000000");
    const auto failure = apiFailure(auth->signInWithEmailCode(QStringLiteral("demo@orvex.test"), wrong));
    QVERIFY(failure);
    QCOMPARE(failure->message(), QStringLiteral("The code is wrong or has expired."));
    QCOMPARE(failure->statusCode(), std::optional<int>(400));
    QCOMPARE(auth->status(), AuthStatus::signedOut);
    QVERIFY(!auth->signingIn());
  }

  void emailCodeRequestFailureNotifies() {
    QSignalSpy changed(auth.get(), &AuthService::changed);
    const auto failure = apiFailure(auth->requestEmailCode(QStringLiteral("nobody@orvex.test")));
    QVERIFY(failure);
    QCOMPARE(failure->statusCode(), std::optional<int>(404));
    QCOMPARE(changed.size(), 1);
    // No restore has run, and a failed code request does not decide the session, so the status is
    // still unknown.
    QCOMPARE(auth->status(), AuthStatus::unknown);
  }

  void signInWhoseTokenCannotBeStoredFailsClearly() {
    runTask(auth->requestEmailCode(QStringLiteral("demo@orvex.test")));
    const QString code = *f.backend->lastEmailCode(QStringLiteral("demo@orvex.test"));
    // Set only now, so the code request ran with a working store and the failure belongs to the
    // sign-in.
    f.secure.failAll = true;
    const auto failure = apiFailure(auth->signInWithEmailCode(QStringLiteral("demo@orvex.test"), code));
    QVERIFY(failure);
    QVERIFY(failure->message().contains(QStringLiteral("credential store")));
    QCOMPARE(auth->status(), AuthStatus::signedOut);
    QVERIFY(!auth->signingIn());
  }

  void refreshWithExpiredTokenKeepsTheUser() {
    storeToken(f.backend->issueToken(QStringLiteral("u_demo")));
    runTask(auth->restoreSession());
    // The stored token is now refused. During a restore that would sign out, but a refresh keeps
    // the user who is already on screen.
    f.backend->revokeTokens(QStringLiteral("u_demo"));
    QSignalSpy changed(auth.get(), &AuthService::changed);
    runTask(auth->refreshProfile());
    // Listeners are told once even though the user stayed the same, so a screen waiting for the
    // refresh can settle.
    QCOMPARE(changed.size(), 1);
    QCOMPARE(auth->status(), AuthStatus::signedIn);
    QCOMPARE(auth->currentUser()->displayName, QStringLiteral("Demo User"));
  }

  void refreshReplacesTheUser() {
    storeToken(f.backend->issueToken(QStringLiteral("u_demo")));
    runTask(auth->restoreSession());
    // Changes the backend's own record, so the new name can only arrive through a fetched profile.
    f.backend->account(QStringLiteral("u_demo"))->displayName = QStringLiteral("Renamed");
    runTask(auth->refreshProfile());
    QCOMPARE(auth->currentUser()->displayName, QStringLiteral("Renamed"));
  }

  void signOutWhileARefreshRunsStaysSignedOut() {
    storeToken(f.backend->issueToken(QStringLiteral("u_demo")));
    runTask(auth->restoreSession());
    dev::Fault slow;
    // Keeps the profile answer back for 300 ms, so the sign-out happens while the refresh is in
    // flight.
    slow.delayMs = 300;
    f.backend->addFault(QStringLiteral("/api/v1/app/profile"), slow);
    auto refresh = auth->refreshProfile();
    QVERIFY(!refresh.isReady());
    runTask(auth->signOut());
    runTask(std::move(refresh));
    // The last request logged is the profile one, so the refresh did reach the backend and its
    // answer came too late to bring the user back.
    QVERIFY(f.backend->requests().constLast().path.endsWith("/profile"));
    QCOMPARE(auth->status(), AuthStatus::signedOut);
    QVERIFY(!auth->currentUser());
  }

  void signOutThenRestoreSendsNothing() {
    storeToken(f.backend->issueToken(QStringLiteral("u_demo")));
    runTask(auth->restoreSession());
    runTask(auth->signOut());
    QCOMPARE(auth->status(), AuthStatus::signedOut);
    QVERIFY(!auth->currentUser());
    QVERIFY(!storedToken());
    // Drops the requests of the first session, so the final check sees only the second restore.
    f.backend->clearRequests();
    runTask(auth->restoreSession());
    QCOMPARE(auth->status(), AuthStatus::signedOut);
    QVERIFY(f.backend->requests().isEmpty());
  }

  void qmlEntryPointsReportInsteadOfThrowing() {
    QSignalSpy finished(auth.get(), &AuthService::emailCodeRequestFinished);
    auth->startEmailCodeRequest(QStringLiteral("not-an-address"));
    // The signal may already have been sent during the call. Waiting for another one would then
    // time out, so the spy is looked at first.
    if (finished.isEmpty()) QVERIFY(finished.wait(5000));
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished[0][0].toBool(), false);
    QCOMPARE(finished[0][1].toString(), QStringLiteral("Enter a valid e-mail address."));

    QSignalSpy telegram(auth.get(), &AuthService::telegramSignInFinished);
    auth->startTelegramSignIn();
    if (telegram.isEmpty()) QVERIFY(telegram.wait(10000));
    QCOMPARE(telegram[0][0].toBool(), true);
    QCOMPARE(auth->status(), AuthStatus::signedIn);
  }

  void qmlEntryPointsHideFailuresThatAreNotForTheUser() {
    // A service without sign-in fails with a plain error: an empty message, so the screen shows
    // its own fallback text.
    struct NoSignIn : AuthService {
      // Backs the reference returned by currentUser(), which must outlive the call. The sign-in
      // methods are left to the base class, and their default is what fails here.
      std::optional<AppUser> none;
      AuthStatus status() const override { return AuthStatus::signedOut; }
      bool signingIn() const override { return false; }
      const std::optional<AppUser>& currentUser() const override { return none; }
      QCoro::Task<> restoreSession() override { co_return; }
      QCoro::Task<> refreshProfile() override { co_return; }
      QCoro::Task<> signOut() override { co_return; }
    } fake;
    QSignalSpy finished(&fake, &AuthService::telegramSignInFinished);
    fake.startTelegramSignIn();
    if (finished.isEmpty()) QVERIFY(finished.wait(5000));
    QCOMPARE(finished[0][0].toBool(), false);
    QCOMPARE(finished[0][1].toString(), QString());
  }
};

// Runs the tests with an event loop but without a GUI. The moc include below is needed because the
// class with Q_OBJECT is defined in a .cpp file.
QTEST_GUILESS_MAIN(TstAuthService)
#include "tst_auth_service.moc"

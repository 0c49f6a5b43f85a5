/*
 * Scripts backend answers and connection faults and checks how ApiClient reports them: message,
 * status code, detail and time-out flag. A test usually adds a fault for the profile path, then
 * awaits the call with apiFailure for an expected failure or with runTask for a value. Failures
 * that come from an HTTP answer carry its status code, while network errors and time-outs carry
 * none. Each test gets a new backend and a signed-in demo user from init.
 */
#include <QCoroTimer>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTest>

#include "backend_fixture.h"

using namespace orvex;
using namespace orvex::test;

// QTest stores column values by meta type, and the expected detail is an optional string column.
Q_DECLARE_METATYPE(std::optional<int>)
Q_DECLARE_METATYPE(std::optional<QString>)

// The transport's failure table over real HTTP: the client against the stand-in backend.
class TstApiTransport : public QObject {
  Q_OBJECT
  BackendFixture f;

  // Faults are added under the full path, prefix included, not under the part after the base URL.
  static QString profilePath() { return QStringLiteral("/api/v1/app/profile"); }

 private Q_SLOTS:
  // The token is set after start, which clears it and creates the backend that issues it.
  void init() {
    f.start();
    f.signInAsDemo();
  }
  void cleanup() { f.stop(); }

  // The table fixes an order of choice: usable text from the body wins, otherwise a line for the
  // status is shown and detail stays empty.
  void errorResponses_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("message");
    QTest::addColumn<std::optional<QString>>("detail");
    const std::optional<QString> none;
    // 500 and 418 have no line of their own, so both get the general one with the number in it.
    QTest::newRow("500 empty") << 500 << QByteArray() << "Request failed (HTTP 500)." << none;
    QTest::newRow("418 empty") << 418 << QByteArray() << "Request failed (HTTP 418)." << none;
    QTest::newRow("400") << 400 << QByteArray() << "The request was rejected. Please try again." << none;
    QTest::newRow("401 no body") << 401 << QByteArray() << "Session expired. Please sign in again." << none;
    QTest::newRow("403") << 403 << QByteArray() << "You do not have access to this resource." << none;
    // A detail that is an object is not text for the user, so the line for the status is used.
    QTest::newRow("404 object detail") << 404 << QByteArray(R"({"detail":{"why":"gone"}})") << "Not found." << none;
    QTest::newRow("422") << 422 << QByteArray() << "The request was rejected. Please check your input." << none;
    QTest::newRow("429") << 429 << QByteArray() << "Too many requests. Please wait a moment." << none;
    QTest::newRow("503") << 503 << QByteArray() << "The service is temporarily unavailable. Please try again." << none;
    // The spaces around the text are trimmed in both the message and the detail.
    QTest::newRow("409 text detail") << 409 << QByteArray(R"({"detail":"  Already linked.  "})") << "Already linked."
                                     << std::optional<QString>("Already linked.");
    // Each entry gives its text from msg, from message or as a plain string, and the texts are
    // joined with "; ". The loc field is left out.
    QTest::newRow("422 validation list") << 422
                                         << QByteArray(R"({"detail":[{"msg":"A","loc":["body"]},{"message":"B"},"C"]})")
                                         << "A; B; C" << std::optional<QString>("A; B; C");
    // A detail of one space counts as absent, so message is used next.
    QTest::newRow("401 blank detail, message") << 401 << QByteArray(R"({"detail":" ","message":"Token revoked"})")
                                               << "Token revoked" << std::optional<QString>("Token revoked");
    QTest::newRow("500 html") << 500 << QByteArray("<html>Bad gateway</html>") << "Request failed (HTTP 500)." << none;
    // A list at the top level has no detail field, even though the word stands in it.
    QTest::newRow("400 json list") << 400 << QByteArray(R"(["detail","x"])")
                                   << "The request was rejected. Please try again." << none;
    // The byte E9 opens a three-byte sequence in UTF-8, but a space follows, so that byte alone
    // becomes U+FFFD and the rest of the text is kept.
    QTest::newRow("400 invalid utf-8 detail")
        << 400 << QByteArray("{\"detail\":\"caf\xe9 closed\"}") << QStringLiteral("caf\uFFFD closed")
        << std::optional<QString>(QStringLiteral("caf\uFFFD closed"));
  }
  void errorResponses() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, message);
    QFETCH(std::optional<QString>, detail);
    f.backend->addFault(profilePath(), answer(status, body));
    const auto failure = apiFailure(f.api->fetchProfile());
    QVERIFY(failure);
    QCOMPARE(failure->message(), message);
    QCOMPARE(failure->statusCode(), std::optional<int>(status));
    QCOMPARE(failure->detail(), detail);
    QVERIFY(!failure->isTimeout());
  }

  // A 2xx status is not enough: the body must also parse as a JSON object. The failure still
  // carries the status, such as 204 for the empty body.
  void successBodiesThatAreNotObjects_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("list") << 200 << QByteArray("[1,2]");
    QTest::newRow("bare string") << 200 << QByteArray("\"profile\"");
    QTest::newRow("not json") << 201 << QByteArray("{\"id\":");
    QTest::newRow("empty") << 204 << QByteArray();
    // The invalid bytes stand before the braces, so replacing them still leaves text that is not
    // JSON.
    QTest::newRow("invalid utf-8 outside json") << 200 << QByteArray("\xff\xfe{}");
  }
  void successBodiesThatAreNotObjects() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    f.backend->addFault(profilePath(), answer(status, body));
    const auto failure = apiFailure(f.api->fetchProfile());
    QVERIFY(failure);
    QCOMPARE(failure->message(), QStringLiteral("Unexpected response from the server."));
    QCOMPARE(failure->statusCode(), std::optional<int>(status));
  }

  void invalidUtf8InsideObjectIsReplaced() {
    // C3 opens a two-byte sequence, but 28 is a plain "(", so only C3 is replaced and the bracket
    // stays. The balance after it shows that the rest of the object is still read.
    f.backend->addFault(profilePath(), answer(200, QByteArray("{\"display_name\":\"Ann\xc3\x28\",\"balance_rub\":7}")));
    const AppProfile profile = runTask(f.api->fetchProfile());
    QCOMPARE(profile.displayName, QStringLiteral("Ann\uFFFD("));
    QCOMPARE(profile.balanceRub, 7);
  }

  void cutConnectionIsANetworkError() {
    // Qt resends an idempotent request once on a fresh connection when a connection closes
    // before any answer (the keep-alive race); a backend that keeps cutting is reported.
    f.backend->addFault(profilePath(), mode(dev::Fault::Mode::cut), 3);
    const auto failure = apiFailure(f.api->fetchProfile());
    QVERIFY(failure);
    QVERIFY2(failure->message().startsWith(QStringLiteral("Network error: ")), qPrintable(failure->message()));
    // The prefix is 15 characters long, so this asks for some text after it.
    QVERIFY(failure->message().size() > 15);
    QCOMPARE(failure->statusCode(), std::optional<int>());
    QVERIFY(!failure->isTimeout());
    // The request and its resend may use only two of the three cuts; one left over would break the
    // successful fetch below.
    f.backend->clearFaults();
    QCOMPARE(runTask(f.api->fetchProfile()).displayName, QStringLiteral("Demo User"));
  }

  void refusedConnectionIsANetworkError() {
    // Listening on port 0 and closing again gives a port number that was free a moment ago, so the
    // connection is refused at once instead of running into the time-out.
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 closedPort = probe.serverPort();
    probe.close();
    ApiClient client([] { return yieldToken(std::nullopt); },
                     QStringLiteral("http://127.0.0.1:%1/api/v1/app").arg(closedPort));
    const auto failure = apiFailure(client.fetchProfile());
    QVERIFY(failure);
    QCOMPARE(failure->message(), QStringLiteral("Network error: Connection refused"));
    QCOMPARE(failure->statusCode(), std::optional<int>());
  }

  void slowAnswerWithinTheLimitSucceeds() {
    dev::Fault slow;
    // Well under the client's 10 s limit, so the late answer must still be accepted.
    slow.delayMs = 1500;
    f.backend->addFault(profilePath(), slow);
    QCOMPARE(runTask(f.api->fetchProfile()).id, QStringLiteral("u_demo"));
  }

  void withheldAnswerTimesOutAfterTenSeconds() {
    f.backend->addFault(profilePath(), mode(dev::Fault::Mode::withhold));
    QElapsedTimer clock;
    clock.start();
    // The test waits up to 30 s, longer than the client's limit, so it is the client's own
    // time-out that ends the call.
    const auto failure = apiFailure(f.api->fetchProfile(), std::chrono::seconds(30));
    QVERIFY(failure);
    const qint64 elapsed = clock.elapsed();
    qInfo("time-out reported after %lld ms", static_cast<long long>(elapsed));
    // The limit itself: not earlier than 10 s less a timer's slack, and not much later.
    QVERIFY2(elapsed >= 9500 && elapsed < 13000, qPrintable(QString::number(elapsed)));
    QCOMPARE(failure->message(), QStringLiteral("The server took too long to respond. Please try again."));
    QVERIFY(failure->isTimeout());
    QCOMPARE(failure->statusCode(), std::optional<int>());
    // The same client must still work after a time-out.
    QCOMPARE(runTask(f.api->fetchProfile()).id, QStringLiteral("u_demo"));
  }

  void redirectToAnotherOriginIsRefused() {
    // It runs on the same host but on another port, which already makes it a different origin.
    dev::DevBackend other;
    other.setConsole([](const QString&) {});
    QVERIFY(other.listen(0));
    dev::Fault redirect = answer(307);
    redirect.headers.append({"Location", (other.baseUrl() + QStringLiteral("/profile")).toUtf8()});
    f.backend->addFault(profilePath(), redirect);
    const auto failure = apiFailure(f.api->fetchProfile());
    QVERIFY(failure);
    QVERIFY2(failure->message().startsWith(QStringLiteral("Network error: ")), qPrintable(failure->message()));
    // Nothing at all arrived there, so the bearer token was not passed on to the other origin
    // either.
    QVERIFY(other.requests().isEmpty());
  }

  void headersOfEveryRequest() {
    runTask(f.api->fetchProfile());
    const dev::RecordedRequest& request = f.lastRequest();
    QCOMPARE(request.header("Accept"), QByteArray("application/json"));
    QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
    QCOMPARE(request.header("Authorization"), "Bearer " + f.token->toUtf8());
  }

  void withoutTokenNoAuthorizationHeader() {
    f.token.reset();
    const auto failure = apiFailure(f.api->fetchProfile());
    QVERIFY(failure);
    QCOMPARE(failure->statusCode(), std::optional<int>(401));
    // This text comes from the backend; a 401 without a body would give "Session expired. Please
    // sign in again."
    QCOMPARE(failure->message(), QStringLiteral("Not authenticated"));
    QVERIFY(f.lastRequest().header("Authorization").isEmpty());
  }

  void unauthenticatedCallsNeverReadTheToken() {
    runTask(f.api->createTelegramSession());
    // Checks that the token was not even read, which is more than not being sent: a failing
    // credential store then cannot stop a call that needs no token.
    QCOMPARE(f.tokenReads, 0);
    QVERIFY(f.lastRequest().header("Authorization").isEmpty());
    runTask(f.api->fetchProfile());
    QCOMPARE(f.tokenReads, 1);
  }

  void tokenReaderFailurePassesThrough() {
    // This lambda has no co_await or co_return, so it is an ordinary function that throws when it
    // is called, before any task exists.
    ApiClient client([]() -> QCoro::Task<std::optional<QString>> { throw SecureStoreError("store locked"); },
                     f.backend->baseUrl());
    // The store's exception must arrive with its own type, not turned into a network error, so
    // callers can tell the two apart.
    QVERIFY_THROWS_EXCEPTION(SecureStoreError, runTask(client.fetchProfile()));
    QVERIFY(f.backend->requests().isEmpty());
  }

  // A request ends, with the transport's text, whatever happens to its client meanwhile; the test's
  // own limit (3 s) is well under the request's 10 s, so only the client's end can finish it.
  void requestEndsWhenItsClientGoes_data() {
    QTest::addColumn<bool>("destroy");
    QTest::newRow("closed") << false;
    QTest::newRow("destroyed") << true;
  }
  void requestEndsWhenItsClientGoes() {
    QFETCH(bool, destroy);
    f.backend->addFault(profilePath(), mode(dev::Fault::Mode::withhold));
    auto pending = f.api->fetchProfile();
    // Waits until the backend has the request, so that the client goes while the request is really
    // under way.
    QTRY_COMPARE(f.backend->requests().size(), 1);
    if (destroy)
      f.api.reset();
    else
      f.api->close();
    const auto failure = apiFailure(std::move(pending), std::chrono::seconds(3));
    QVERIFY(failure);
    QVERIFY2(failure->message().startsWith(QStringLiteral("Network error: ")), qPrintable(failure->message()));
    // The early end must be told apart from the client's 10 s time-out.
    QVERIFY(!failure->isTimeout());
  }

  void clientDestroyedWhileReadingTheTokenIsSafe() {
    // The token is a parameter and not a capture, so the suspended coroutine keeps its own copy
    // for the 200 ms.
    const auto slowToken = [](std::optional<QString> token) -> QCoro::Task<std::optional<QString>> {
      co_await QCoro::sleepFor(std::chrono::milliseconds(200));
      co_return token;
    };
    auto client = std::make_unique<ApiClient>([&] { return slowToken(f.token); }, f.backend->baseUrl(), std::nullopt,
                                              f.preferences.get());
    auto pending = client->fetchProfile();
    // A second kind of call is left waiting too, so both must notice that their client has gone.
    auto config = client->fetchVpnConfig(false, std::nullopt);
    // Both calls are still waiting for their token here; when it arrives they must not touch the
    // destroyed client.
    client.reset();
    const auto profileFailure = apiFailure(std::move(pending), std::chrono::seconds(3));
    const auto configFailure = apiFailure(std::move(config), std::chrono::seconds(3));
    for (const auto& failure : {profileFailure, configFailure}) {
      QVERIFY(failure);
      QCOMPARE(failure->message(), QStringLiteral("Network error: the client was closed"));
    }
    // The token did arrive later, but no request may be sent with it.
    QVERIFY(f.backend->requests().isEmpty());
  }

  void trailingSlashOfBaseUrlIsStrippedOnce() {
    ApiClient client([this] { return yieldToken(f.token); }, f.backend->baseUrl() + u'/');
    QCOMPARE(client.baseUrl(), f.backend->baseUrl());
    // The auto-renew address lies beside the app part of the base URL, not below it, so "/app"
    // must not appear in it.
    QCOMPARE(client.autoRenewUrl(), f.backend->origin() + QStringLiteral("/api/v1/subscriptions/auto-renew"));
    runTask(client.fetchProfile());
    // With the slash kept, the target would be "/api/v1/app//profile".
    QCOMPARE(f.lastRequest().target, QByteArray("/api/v1/app/profile"));
  }

  void concurrentRequestsOnOneClient() {
    dev::Fault slow;
    slow.delayMs = 400;
    f.backend->addFault(profilePath(), slow);
    auto first = f.api->fetchProfile();
    auto second = f.api->getMySupportTickets();
    // The second call is awaited while the first is held back for 400 ms, so neither may block the
    // other or receive its answer.
    QCOMPARE(runTask(std::move(second)).size(), 1);
    QCOMPARE(runTask(std::move(first)).id, QStringLiteral("u_demo"));
  }
};

// Without a GUI the test still gets an event loop, which the network calls and timers need.
QTEST_GUILESS_MAIN(TstApiTransport)
#include "tst_api_transport.moc"

/*
 * Checks the client's endpoint calls from both ends: the HTTP request a call produces, and the
 * value or failure it builds from the answer. A backend is started and the demo account signed in
 * before each test and each data row, so recorded requests and account changes do not carry over.
 * Rows hold a call as data; the test function runs it on f.api, takes the failure through
 * apiFailure or the value through runTask, then looks at the recorded request. Answers the backend
 * would not give by itself are queued with addFault before the call, while other tests use the
 * backend's own logic and depend on the order of their calls.
 */
#include <QTest>

#include <functional>

#include "api/credential_stores.h"
#include "api/json_readers.h"
#include "backend_fixture.h"

using namespace orvex;
using namespace orvex::test;

// Qt Test stores the cells of a data table by meta-type, so the types passed to addColumn and
// QFETCH are declared here at global scope.
Q_DECLARE_METATYPE(std::optional<int>)
Q_DECLARE_METATYPE(orvex::HeaderList)

namespace {
// Runs one endpoint call and ignores how the backend answered: these rows check the request.
using Call = std::function<QCoro::Task<>(ApiClient&)>;

// The task is taken by value so that it is moved into this coroutine's frame and lives until the
// awaited call ends. An exception from the call is rethrown by co_await and reaches whoever runs
// the returned task.
QCoro::Task<> ignoreResult(QCoro::Task<> task) {
  co_await std::move(task);
}
// Turns a task with a value into one without, so calls with different result types fit the single
// signature of Call. Just the value is lost: a failure still comes out of co_await, which
// inputChecks and deeplyNestedBodies need in order to see it.
template <typename T>
QCoro::Task<> dropValue(QCoro::Task<T> task) {
  co_await std::move(task);
}
// `{"<key>":[[[…1…]]]}` with `levels` arrays inside the object.
QByteArray nested(const char* key, int levels) {
  // The total depth is one more than levels, because the object counts too: nested("detail", 2)
  // gives {"detail":[[1]]}, which is 3 levels deep. The limit tests below rely on this difference.
  return "{\"" + QByteArray(key) + "\":" + QByteArray(levels, '[') + "1" + QByteArray(levels, ']') + "}";
}

// Sends a configuration request with whatever device header the test chooses.
class RawConfigClient : public ApiClient {
 public:
  using ApiClient::ApiClient;
  // Calls _send directly instead of fetchVpnConfig, which would add the stored x-hwid header by
  // itself. The raw ApiResponse comes back even for an error status, so a test can compare the
  // status and body without catching an exception.
  QCoro::Task<ApiResponse> config(HeaderList extra) {
    return _send("GET", _uri(QStringLiteral("/config")), std::nullopt, true, std::move(extra));
  }
};
}  // namespace
// Stands after the unnamed namespace because the macro has to be used at global scope, and Call
// must be known by then.
Q_DECLARE_METATYPE(Call)

class TstApiEndpoints : public QObject {
  Q_OBJECT
  BackendFixture f;

 private Q_SLOTS:
  // Qt Test runs this before each data row as well as before each plain test. That is why
  // requests() can expect exactly one recorded request and why the ticket number OP-1043 comes out
  // the same in two separate tests.
  void init() {
    f.start();
    f.signInAsDemo();
  }
  void cleanup() { f.stop(); }

  // What goes on the wire: method, path with query, and the exact body bytes.
  void requests_data() {
    QTest::addColumn<Call>("call");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("authorised");
    // Calls made before sign-in are marked as not authorised. The fixture has a token at this
    // point, so a missing Authorization header shows that the call leaves it out on purpose, not
    // that there was nothing to send.
    QTest::newRow("telegram session") << Call([](ApiClient& a) { return dropValue(a.createTelegramSession()); })
                                      << QByteArray("POST") << QByteArray("/api/v1/app/auth/telegram/session")
                                      << QByteArray("{}") << false;
    // The token has to stay one path segment: its slash becomes %2F and its question mark %3F,
    // otherwise the first would split the path and the second would start a query. The space is
    // %20 here, while the query row below writes it as a plus sign.
    QTest::newRow("poll, token as one segment")
        << Call([](ApiClient& a) { return dropValue(a.pollTelegramSession(QStringLiteral("a b/ü?x"))); })
        << QByteArray("GET") << QByteArray("/api/v1/app/auth/telegram/session/a%20b%2F%C3%BC%3Fx") << QByteArray()
        << false;
    // Blanks around the address are cut but its capitals are kept, so the client does not fold
    // case before sending.
    QTest::newRow("e-mail code") << Call([](ApiClient& a) {
      return ignoreResult(a.requestEmailCode(QStringLiteral("  Demo@Orvex.test ")));
    }) << QByteArray("POST") << QByteArray("/api/v1/app/auth/email/request")
                                 << QByteArray("{\"email\":\"Demo@Orvex.test\"}") << false;
    QTest::newRow("e-mail verify") << Call([](ApiClient& a) {
      return dropValue(a.verifyEmailCode(QStringLiteral(" demo@orvex.test"), QStringLiteral(" 1234 ")));
    }) << QByteArray("POST") << QByteArray("/api/v1/app/auth/email/verify")
                                   << QByteArray("{\"email\":\"demo@orvex.test\",\"code\":\"1234\"}") << false;
    QTest::newRow("profile") << Call([](ApiClient& a) { return dropValue(a.fetchProfile()); }) << QByteArray("GET")
                             << QByteArray("/api/v1/app/profile") << QByteArray() << true;
    QTest::newRow("config, plain") << Call(
                                          [](ApiClient& a) { return dropValue(a.fetchVpnConfig(false, std::nullopt)); })
                                   << QByteArray("GET") << QByteArray("/api/v1/app/config") << QByteArray() << true;
    // The outer blanks are trimmed before encoding and the inner ones are kept as plus signs. The
    // other characters go out as percent-encoded UTF-8, so § becomes %C2%A7.
    QTest::newRow("config, trimmed tag") << Call([](ApiClient& a) {
      return dropValue(a.fetchVpnConfig(false, QStringLiteral("  Стелс § 1 ")));
    }) << QByteArray("GET") << QByteArray("/api/v1/app/config?server=%D0%A1%D1%82%D0%B5%D0%BB%D1%81+%C2%A7+1")
                                         << QByteArray() << true;
    // A tag of blanks is trimmed to nothing and then counts as no tag. The server parameter is
    // left out completely, so ads=block comes first in the query rather than after an empty
    // server=.
    QTest::newRow("config, blank tag, ads")
        << Call([](ApiClient& a) { return dropValue(a.fetchVpnConfig(true, QStringLiteral("   "))); })
        << QByteArray("GET") << QByteArray("/api/v1/app/config?ads=block") << QByteArray() << true;
    QTest::newRow("config, both") << Call([](ApiClient& a) {
      return dropValue(a.fetchVpnConfig(true, QStringLiteral("Auto")));
    }) << QByteArray("GET") << QByteArray("/api/v1/app/config?server=Auto&ads=block")
                                  << QByteArray() << true;
    QTest::newRow("auto-renew") << Call([](ApiClient& a) { return ignoreResult(a.setSubscriptionAutoRenew(false)); })
                                << QByteArray("PATCH") << QByteArray("/api/v1/subscriptions/auto-renew")
                                << QByteArray("{\"auto_renew\":false}") << true;
    QTest::newRow("referral") << Call([](ApiClient& a) {
      return ignoreResult(a.applyReferralCode(QStringLiteral(" 100077 ")));
    }) << QByteArray("POST") << QByteArray("/api/v1/app/referral/apply")
                              << QByteArray("{\"code\":\"100077\"}") << true;
    QTest::newRow("link request") << Call([](ApiClient& a) {
      return ignoreResult(a.requestEmailLinkCode(QStringLiteral("new@orvex.test ")));
    }) << QByteArray("POST") << QByteArray("/api/v1/app/email/link/request")
                                  << QByteArray("{\"email\":\"new@orvex.test\"}") << true;
    QTest::newRow("link verify") << Call([](ApiClient& a) {
      return ignoreResult(a.verifyEmailLinkCode(QStringLiteral("new@orvex.test"), QStringLiteral("123456")));
    }) << QByteArray("POST") << QByteArray("/api/v1/app/email/link/verify")
                                 << QByteArray("{\"email\":\"new@orvex.test\",\"code\":\"123456\"}") << true;
    QTest::newRow("tickets") << Call([](ApiClient& a) { return dropValue(a.getMySupportTickets()); })
                             << QByteArray("GET") << QByteArray("/api/v1/app/support/tickets/mine") << QByteArray()
                             << true;
    QTest::newRow("new ticket") << Call([](ApiClient& a) {
      return dropValue(a.createSupportTicket(QStringLiteral(" Привет, \"VPN\" "), QStringLiteral(" Hi! ")));
    }) << QByteArray("POST") << QByteArray("/api/v1/app/support/tickets")
                                << QByteArray("{\"subject\":\"Hi!\",\"message\":\"Привет, \\\"VPN\\\"\"}") << true;
    // These two POST calls send no body at all, unlike the Telegram session call, which sends an
    // empty JSON object. The comparison is on exact bytes, so the two forms are not
    // interchangeable here.
    QTest::newRow("reset devices") << Call([](ApiClient& a) { return ignoreResult(a.resetDevices()); })
                                   << QByteArray("POST") << QByteArray("/api/v1/app/devices/reset") << QByteArray()
                                   << true;
    QTest::newRow("delete account") << Call([](ApiClient& a) { return ignoreResult(a.deleteAccount()); })
                                    << QByteArray("POST") << QByteArray("/api/v1/app/account/delete") << QByteArray()
                                    << true;
  }
  void requests() {
    QFETCH(Call, call);
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, target);
    QFETCH(QByteArray, body);
    QFETCH(bool, authorised);
    (void)apiFailure(call(*f.api));
    // The outcome of the call was dropped above, so this count is what proves that a request went
    // out, and that it went out once. It also makes lastRequest() below refer to the call under
    // test.
    QCOMPARE(f.backend->requests().size(), 1);
    const dev::RecordedRequest& request = f.lastRequest();
    QCOMPARE(request.method, method);
    QCOMPARE(request.target, target);
    QCOMPARE(request.body, body);
    // Expected for GET and for empty bodies too, since these rows share one check.
    QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
    QCOMPARE(!request.header("Authorization").isEmpty(), authorised);
  }

  // Input checks raise before anything is sent.
  void inputChecks_data() {
    QTest::addColumn<Call>("call");
    QTest::addColumn<QString>("message");
    QTest::addColumn<std::optional<int>>("status");
    const QString badEmail = QStringLiteral("Enter a valid e-mail address.");
    // An empty status means that the failure did not come from an HTTP answer. The referral rows
    // are the exception: the client reports 422 there although it has sent nothing.
    const std::optional<int> none;
    QTest::newRow("code request, no at") << Call([](ApiClient& a) {
      return ignoreResult(a.requestEmailCode(QStringLiteral("demo.orvex.test")));
    }) << badEmail << none;
    // The address has an at sign and a dotted domain, so the inner blank alone makes it invalid.
    // Trimming does not help, because it works on the ends.
    QTest::newRow("verify, blank") << Call([](ApiClient& a) {
      return dropValue(a.verifyEmailCode(QStringLiteral("a b@c.io"), QStringLiteral("1234")));
    }) << badEmail << none;
    QTest::newRow("link request, dot after at")
        << Call([](ApiClient& a) { return ignoreResult(a.requestEmailLinkCode(QStringLiteral("a@.io"))); }) << badEmail
        << none;
    QTest::newRow("link verify, bad address") << Call([](ApiClient& a) {
      return ignoreResult(a.verifyEmailLinkCode(QStringLiteral("@x.io"), QStringLiteral("123456")));
    }) << badEmail << none;
    // The length is taken after trimming: " 123 " has five characters but counts as 3. Four
    // characters are accepted, as the e-mail verify row of requests_data shows, and 13 in the row
    // below are too many.
    QTest::newRow("code of 3") << Call([](ApiClient& a) {
      return dropValue(a.verifyEmailCode(QStringLiteral("a@b.io"), QStringLiteral(" 123 ")));
    }) << QStringLiteral("Enter the code from the e-mail.")
                               << none;
    QTest::newRow("code of 13") << Call([](ApiClient& a) {
      return dropValue(a.verifyEmailCode(QStringLiteral("a@b.io"), QStringLiteral("1234567890123")));
    }) << QStringLiteral("Enter the code from the e-mail.")
                                << none;
    // Link codes need exactly six digits, so lengths 5 and 7 test both sides of the limit. Sign-in
    // codes have a wider range and another message.
    QTest::newRow("link code of 5") << Call([](ApiClient& a) {
      return ignoreResult(a.verifyEmailLinkCode(QStringLiteral("a@b.io"), QStringLiteral("12345")));
    }) << QStringLiteral("Enter the 6-digit code from Telegram.")
                                    << none;
    QTest::newRow("link code of 7") << Call([](ApiClient& a) {
      return ignoreResult(a.verifyEmailLinkCode(QStringLiteral("a@b.io"), QStringLiteral("1234567")));
    }) << QStringLiteral("Enter the 6-digit code from Telegram.")
                                    << none;
    const QString badReferral = QStringLiteral("Enter the digits-only referral code.");
    QTest::newRow("referral empty") << Call([](ApiClient& a) {
      return ignoreResult(a.applyReferralCode(QStringLiteral("  ")));
    }) << badReferral << std::optional<int>(422);
    QTest::newRow("referral 21 digits") << Call([](ApiClient& a) {
      return ignoreResult(a.applyReferralCode(QStringLiteral("123456789012345678901")));
    }) << badReferral << std::optional<int>(422);
    QTest::newRow("referral letter") << Call([](ApiClient& a) {
      return ignoreResult(a.applyReferralCode(QStringLiteral("12a4")));
    }) << badReferral << std::optional<int>(422);
    // Unicode classes these characters as decimal digits, and QChar::isDigit accepts them. A check
    // built on that function would let the code through, so this row holds the client to ASCII
    // digits.
    QTest::newRow("referral arabic-indic digits")
        << Call([](ApiClient& a) { return ignoreResult(a.applyReferralCode(QStringLiteral("١٢٣"))); }) << badReferral
        << std::optional<int>(422);
    const QString badSubject = QStringLiteral("Ticket subject must be 3–200 characters.");
    const QString badMessage = QStringLiteral("Ticket message must be 5–4000 characters.");
    // Both arguments are too short here: "ab" has 2 of 3 characters and "hey" has 3 of 5. Getting
    // the subject's message fixes the order of the two checks.
    QTest::newRow("subject of 2, checked first") << Call([](ApiClient& a) {
      return dropValue(a.createSupportTicket(QStringLiteral("hey"), QStringLiteral(" ab ")));
    }) << badSubject << none;
    QTest::newRow("subject of 201") << Call([](ApiClient& a) {
      return dropValue(a.createSupportTicket(QStringLiteral("hello"), QString(201, u'x')));
    }) << badSubject << none;
    // This emoji lies outside the Basic Multilingual Plane and takes a surrogate pair in a
    // QString. Its size is therefore 2, one short of the minimum of 3, although a user sees one
    // character.
    QTest::newRow("one emoji is 2 units") << Call([](ApiClient& a) {
      return dropValue(a.createSupportTicket(QStringLiteral("hello"), QStringLiteral("😀")));
    }) << badSubject << none;
    QTest::newRow("message of 4") << Call([](ApiClient& a) {
      return dropValue(a.createSupportTicket(QStringLiteral(" abcd "), QStringLiteral("Subject")));
    }) << badMessage << none;
    QTest::newRow("message of 4001") << Call([](ApiClient& a) {
      return dropValue(a.createSupportTicket(QString(4001, u'x'), QStringLiteral("Subject")));
    }) << badMessage << none;
  }
  void inputChecks() {
    QFETCH(Call, call);
    QFETCH(QString, message);
    QFETCH(std::optional<int>, status);
    const auto failure = apiFailure(call(*f.api));
    QVERIFY(failure);
    QCOMPARE(failure->message(), message);
    QCOMPARE(failure->statusCode(), status);
    // A matching message alone could also have come from the server; the empty request list proves
    // that the check ran before sending.
    QVERIFY(f.backend->requests().isEmpty());
  }

  void lengthsCountUtf16Units() {
    // Two emoji are four UTF-16 units: a valid subject.
    QCOMPARE(runTask(f.api->createSupportTicket(QStringLiteral("hello"), QStringLiteral("😀😀"))),
             std::optional<QString>("OP-1043"));
  }

  // Covers three answers in turn: the backend's own, one with loose types and one without a usable
  // token. A queued fault takes the next request to its path, so each addFault has to come
  // directly before its call.
  void telegramSession() {
    const TelegramSession session = runTask(f.api->createTelegramSession());
    QVERIFY(!session.token.isEmpty());
    QCOMPARE(session.expiresIn, std::chrono::seconds(600));
    QVERIFY(session.deepLink.startsWith(f.backend->origin() + QStringLiteral("/dev/telegram/")));

    // A lifetime sent as the string "300" is still read as 300 seconds, and a missing deep link
    // gives an empty string instead of a failure.
    f.backend->addFault(QStringLiteral("/api/v1/app/auth/telegram/session"),
                        answer(200, "{\"token\":\"t1\",\"expires_in\":\"300\"}"));
    const TelegramSession lenient = runTask(f.api->createTelegramSession());
    QCOMPARE(lenient.expiresIn, std::chrono::seconds(300));
    QCOMPARE(lenient.deepLink, QString());

    // A token of blanks counts as missing even though the answer is a success. The failure keeps
    // the real status, 201, so the caller can tell a bad answer from a lost connection.
    f.backend->addFault(QStringLiteral("/api/v1/app/auth/telegram/session"),
                        answer(201, "{\"token\":\"  \",\"deep_link\":\"tg://x\"}"));
    const auto failure = apiFailure(f.api->createTelegramSession());
    QVERIFY(failure);
    QCOMPARE(failure->message(), QStringLiteral("The server did not return a login token."));
    QCOMPARE(failure->statusCode(), std::optional<int>(201));
  }

  // Polling turns some HTTP errors into ordinary results: 404 and 410 both mean that the session
  // has expired. A status text that is missing, or is not a string, reads as pending, so polling
  // can go on.
  void pollStatuses_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("expected");  // TelegramSessionStatus, or -1 for the blocked error
    QTest::addColumn<QString>("accessToken");
    QTest::newRow("404") << 404 << QByteArray() << int(TelegramSessionStatus::expired) << QString();
    QTest::newRow("410") << 410 << QByteArray("{\"detail\":\"gone\"}") << int(TelegramSessionStatus::expired)
                         << QString();
    // The blocked account raises a fixed text, and the server's own detail "banned" is not shown.
    QTest::newRow("403") << 403 << QByteArray("{\"detail\":\"banned\"}") << -1 << QString();
    // The status is trimmed and compared without regard to case, so " APPROVED " is the same as
    // approved.
    QTest::newRow("approved in capitals") << 200 << QByteArray("{\"status\":\" APPROVED \",\"access_token\":\"jwt\"}")
                                          << int(TelegramSessionStatus::approved) << QStringLiteral("jwt");
    QTest::newRow("approved without token")
        << 200 << QByteArray("{\"status\":\"approved\"}") << int(TelegramSessionStatus::approved) << QString();
    QTest::newRow("expired") << 200 << QByteArray("{\"status\":\"Expired\"}") << int(TelegramSessionStatus::expired)
                             << QString();
    QTest::newRow("no status") << 200 << QByteArray("{}") << int(TelegramSessionStatus::pending) << QString();
    QTest::newRow("odd status") << 200 << QByteArray("{\"status\":42}") << int(TelegramSessionStatus::pending)
                                << QString();
  }
  void pollStatuses() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(int, expected);
    QFETCH(QString, accessToken);
    // The session token is the last part of the path, so the fault is registered with a wildcard
    // there.
    f.backend->addFault(QStringLiteral("/api/v1/app/auth/telegram/session/*"), answer(status, body));
    if (expected < 0) {
      const auto failure = apiFailure(f.api->pollTelegramSession(QStringLiteral("abc")));
      QVERIFY(failure);
      QCOMPARE(failure->message(), QStringLiteral("This Telegram account has been blocked."));
      QCOMPARE(failure->statusCode(), std::optional<int>(403));
      return;
    }
    const TelegramSessionPoll poll = runTask(f.api->pollTelegramSession(QStringLiteral("abc")));
    QCOMPARE(int(poll.status), expected);
    // A missing access token and an empty one compare equal here, so the "approved without token"
    // row passes with either.
    QCOMPARE(poll.accessToken.value_or(QString()), accessToken);
  }

  void pollOtherErrorsAreRaised() {
    f.backend->addFault(QStringLiteral("/api/v1/app/auth/telegram/session/*"), answer(500));
    const auto failure = apiFailure(f.api->pollTelegramSession(QStringLiteral("abc")));
    QVERIFY(failure);
    QCOMPARE(failure->statusCode(), std::optional<int>(500));
  }

  // Checks which text wins on a 404. The backend's answer for an unknown address has a detail, and
  // that is shown as it is; an answer without a body falls back to the endpoint's own sentence and
  // leaves detail() empty.
  void emailCodeRequestStatuses() {
    runTask(f.api->requestEmailCode(QStringLiteral("demo@orvex.test")));
    QVERIFY(f.backend->lastEmailCode(QStringLiteral("demo@orvex.test")));

    auto unknown = apiFailure(f.api->requestEmailCode(QStringLiteral("nobody@orvex.test")));
    QVERIFY(unknown);
    QCOMPARE(unknown->statusCode(), std::optional<int>(404));
    QVERIFY(unknown->detail());
    QCOMPARE(unknown->message(), *unknown->detail());

    f.backend->addFault(QStringLiteral("/api/v1/app/auth/email/request"), answer(404));
    unknown = apiFailure(f.api->requestEmailCode(QStringLiteral("nobody@orvex.test")));
    QCOMPARE(unknown->message(),
             QStringLiteral("No Telegram account is linked to this e-mail yet. Sign in with Telegram first."));
    QCOMPARE(unknown->detail(), std::optional<QString>());
  }

  void emailVerify() {
    runTask(f.api->requestEmailCode(QStringLiteral("demo@orvex.test")));
    // The code is read back from the backend in place of a mailbox, so it has to be requested
    // first.
    const QString code = *f.backend->lastEmailCode(QStringLiteral("demo@orvex.test"));
    const QString token = runTask(f.api->verifyEmailCode(QStringLiteral("demo@orvex.test"), code));
    QVERIFY(!token.isEmpty());

    // The answer is valid JSON with status 200 but has no access token. That must end as a
    // failure, or the caller would go on with an empty session.
    f.backend->addFault(QStringLiteral("/api/v1/app/auth/email/verify"), answer(200, "{\"token_type\":\"bearer\"}"));
    const auto failure =
        apiFailure(f.api->verifyEmailCode(QStringLiteral("demo@orvex.test"), QStringLiteral("123456")));
    QVERIFY(failure);
    QCOMPARE(failure->message(), QStringLiteral("The server did not return a session token."));
    QCOMPARE(failure->statusCode(), std::optional<int>(200));
  }

  void configurationAndDeviceId() {
    const wire::Json config = runTask(f.api->fetchVpnConfig(false, std::nullopt));
    QVERIFY(config.contains("outbounds"));
    QCOMPARE(config["outbounds"][0]["tag"].get<std::string>(), std::string("Select"));
    // Kept as a copy, because lastRequest() will refer to a newer request after the next call. The
    // check below it shows that the value sent is also the one stored in the preferences.
    const QByteArray hwid = f.lastRequest().header("x-hwid");
    QCOMPARE(hwid.size(), 36);
    QCOMPARE(f.preferences->getString(QString::fromLatin1(HwidStore::kKey)),
             std::optional<QString>(QString::fromLatin1(hwid)));
    // A connect, two switches and two reconnects in one run: every request carries the identifier
    // (the stand-in refuses one without it).
    for (int request = 2; request <= 6; ++request) {
      // Even rounds ask for ad blocking and odd ones do not, so the identifier is shown not to
      // depend on the options of the request.
      runTask(f.api->fetchVpnConfig(request % 2 == 0, std::nullopt));
      QCOMPARE(f.lastRequest().header("x-hwid"), hwid);
    }
  }

  void configurationWithoutDeviceIdIsRefused_data() {
    QTest::addColumn<HeaderList>("headers");
    QTest::newRow("no header") << HeaderList{};
    QTest::newRow("empty") << HeaderList{{"x-hwid", ""}};
    QTest::newRow("blank") << HeaderList{{"x-hwid", "   "}};
  }
  // Shows that the backend really insists on the header: missing, empty and blank values get the
  // same 422. Without this, the header checks in configurationAndDeviceId would be the sole guard
  // against a client that stops sending it.
  void configurationWithoutDeviceIdIsRefused() {
    QFETCH(HeaderList, headers);
    RawConfigClient client([this] { return yieldToken(f.token); }, f.backend->baseUrl());
    const ApiResponse response = runTask(client.config(headers));
    QCOMPARE(response.status, 422);
    QCOMPARE(wire::detailFrom(response.body), std::optional<QString>(QStringLiteral("Field required")));
  }

  // Bodies nested far beyond any real answer read as unreadable instead of exhausting the stack
  // (200,000 levels crashed the client; 20,000 are enough on Windows' main thread).
  void deeplyNestedBodies_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<Call>("call");
    QTest::addColumn<QString>("message");
    const Call sendCode = [](ApiClient& a) { return a.requestEmailCode(QStringLiteral("demo@orvex.test")); };
    const Call profile = [](ApiClient& a) { return dropValue(a.fetchProfile()); };
    const Call config = [](ApiClient& a) { return dropValue(a.fetchVpnConfig(false, std::nullopt)); };
    const QString emailPath = QStringLiteral("/api/v1/app/auth/email/request");
    // An error body that cannot be read is treated like one without a detail, so the general text
    // for status 400 is shown.
    QTest::newRow("error detail, 200000 deep") << emailPath << nested("detail", 200000) << sendCode
                                               << QStringLiteral("The request was rejected. Please try again.");
    // Object and 64 arrays make 65 levels, one more than the limit. Together with
    // nestingUpToTheLimitIsRead this pins the limit to exactly 64.
    QTest::newRow("error detail, 65 levels") << emailPath << nested("detail", 64) << sendCode
                                             << QStringLiteral("The request was rejected. Please try again.");
    QTest::newRow("profile") << QStringLiteral("/api/v1/app/profile") << nested("plan", 200000) << profile
                             << QStringLiteral("Unexpected response from the server.");
    QTest::newRow("configuration") << QStringLiteral("/api/v1/app/config") << nested("outbounds", 200000) << config
                                   << QStringLiteral("The VPN configuration could not be read.");
  }
  void deeplyNestedBodies() {
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(Call, call);
    QFETCH(QString, message);
    // The paths decide the kind of answer: the e-mail path gets a 400, so the error reader sees
    // the nested body, while profile and configuration get a 200, so their success readers do.
    const bool isError = path.endsWith(QStringLiteral("/request"));
    f.backend->addFault(path, answer(isError ? 400 : 200, body));
    const auto failure = apiFailure(call(*f.api));
    QVERIFY(failure);
    QCOMPARE(failure->message(), message);
    QCOMPARE(failure->detail(), std::optional<QString>());
  }

  void nestingUpToTheLimitIsRead() {
    // 64 levels in all: the object and 63 arrays. The detail keeps its text form.
    f.backend->addFault(QStringLiteral("/api/v1/app/auth/email/request"), answer(400, nested("detail", 63)));
    const auto failure = apiFailure(f.api->requestEmailCode(QStringLiteral("demo@orvex.test")));
    QVERIFY(failure);
    // A detail that is a list is read as a list of messages, so its outermost array is taken off
    // and the single item is written as text. From 63 arrays, 62 pairs of brackets remain around
    // the 1.
    const QString expected = QString(62, u'[') + u'1' + QString(62, u']');
    QCOMPARE(failure->message(), expected);
  }

  void configurationBodies_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("readable");
    QTest::newRow("object") << QByteArray("{\"log\":{},\"outbounds\":[]}") << true;
    // A configuration encoded twice is accepted: the JSON string is parsed again and must then
    // hold an object. The next row gives a list after the second parse and is refused.
    QTest::newRow("string holding an object") << QByteArray("\"{\\\"log\\\":{},\\\"outbounds\\\":[]}\"") << true;
    QTest::newRow("string holding a list") << QByteArray("\"[1]\"") << false;
    QTest::newRow("list") << QByteArray("[{\"log\":{}}]") << false;
    QTest::newRow("not json") << QByteArray("log: {}") << false;
    QTest::newRow("empty") << QByteArray() << false;
  }
  void configurationBodies() {
    QFETCH(QByteArray, body);
    QFETCH(bool, readable);
    f.backend->addFault(QStringLiteral("/api/v1/app/config"), answer(200, body));
    const auto failure = apiFailure(f.api->fetchVpnConfig(false, std::nullopt));
    // For readable rows no failure is the whole expectation; the object's content is not compared
    // here.
    QCOMPARE(!failure, readable);
    if (failure) {
      QCOMPARE(failure->message(), QStringLiteral("The VPN configuration could not be read."));
      QCOMPARE(failure->statusCode(), std::optional<int>(200));
    }
  }

  // The token reader fetches f.token for each request, so changing the member switches the account
  // of the existing client. A valid token without a plan gives 404, while an unknown token gives
  // 401.
  void configurationNeedsAnActivePlan() {
    f.token = f.backend->issueToken(QString::fromLatin1(dev::DevBackend::kFreeAccountId));
    const auto failure = apiFailure(f.api->fetchVpnConfig(false, std::nullopt));
    QVERIFY(failure);
    QCOMPARE(failure->statusCode(), std::optional<int>(404));
    f.token = QStringLiteral("forged");
    QCOMPARE(apiFailure(f.api->fetchVpnConfig(false, std::nullopt))->statusCode(), std::optional<int>(401));
  }

  void ticketLists_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("count");
    // The bare number 3 is skipped without spoiling the rest of the list, which leaves one ticket.
    // Its numeric code 17 is turned into the text "17".
    QTest::newRow("number and object") << QByteArray("{\"tickets\":[3,{\"code\":17,\"subject\":\"S\"}]}") << 1;
    QTest::newRow("null tickets") << QByteArray("{\"tickets\":null}") << 0;
    // The list has to be in the tickets member of an object. A list at the top level reads as no
    // tickets, not as an error.
    QTest::newRow("bare list") << QByteArray("[{\"code\":\"A\"}]") << 0;
    QTest::newRow("no member") << QByteArray("{}") << 0;
  }
  void ticketLists() {
    QFETCH(QByteArray, body);
    QFETCH(int, count);
    f.backend->addFault(QStringLiteral("/api/v1/app/support/tickets/mine"), answer(200, body));
    const QList<SupportTicketThread> threads = runTask(f.api->getMySupportTickets());
    QCOMPARE(threads.size(), count);
    if (count == 1) QCOMPARE(threads[0].code, QStringLiteral("17"));
  }

  // Unlike the other readers, this call throws ResponseFormatError for a body it cannot decode.
  // Cut-off JSON, invalid UTF-8 and too deep nesting all end this way, whereas valid JSON of an
  // unexpected shape gives an empty list in ticketLists.
  void ticketListIsDecodedStrictly() {
    f.backend->addFault(QStringLiteral("/api/v1/app/support/tickets/mine"), answer(200, "{\"tickets\":["));
    QVERIFY_THROWS_EXCEPTION(ResponseFormatError, runTask(f.api->getMySupportTickets()));
    f.backend->addFault(QStringLiteral("/api/v1/app/support/tickets/mine"),
                        answer(200, "{\"tickets\":[{\"code\":\"\xff\"}]}"));
    QVERIFY_THROWS_EXCEPTION(ResponseFormatError, runTask(f.api->getMySupportTickets()));
    f.backend->addFault(QStringLiteral("/api/v1/app/support/tickets/mine"), answer(200, nested("tickets", 200000)));
    QVERIFY_THROWS_EXCEPTION(ResponseFormatError, runTask(f.api->getMySupportTickets()));
  }

  void ticketRoundTrip() {
    const auto reference =
        runTask(f.api->createSupportTicket(QStringLiteral("The app does not connect."), QStringLiteral("Help")));
    QCOMPARE(reference, std::optional<QString>("OP-1043"));
    // The account starts with one ticket, which has a reply. The new one is listed before it, so
    // index 0 is the ticket just created and index 1 the older one.
    const QList<SupportTicketThread> threads = runTask(f.api->getMySupportTickets());
    QCOMPARE(threads.size(), 2);
    QCOMPARE(threads[0].code, QStringLiteral("OP-1043"));
    QCOMPARE(threads[1].replies.size(), 1);
  }

  // The order matters: the two refused codes must not use up the account's one chance, so 100077
  // still succeeds after them. Applying it a second time then gives 409.
  void referralStatuses() {
    QCOMPARE(apiFailure(f.api->applyReferralCode(QStringLiteral("100042")))->statusCode(), std::optional<int>(400));
    QCOMPARE(apiFailure(f.api->applyReferralCode(QStringLiteral("999")))->statusCode(), std::optional<int>(404));
    QVERIFY(!apiFailure(f.api->applyReferralCode(QStringLiteral("100077"))));
    const auto again = apiFailure(f.api->applyReferralCode(QStringLiteral("100077")));
    QCOMPARE(again->statusCode(), std::optional<int>(409));
    QCOMPARE(again->message(), QStringLiteral("A referral code has already been applied to this account."));
  }

  // Follows one link from request to profile. A wrong code is refused with 401 but does not cancel
  // the pending one, so the right code still works afterwards and the new address shows up in the
  // profile.
  void emailLinkStatuses() {
    QCOMPARE(apiFailure(f.api->requestEmailLinkCode(QStringLiteral("free@orvex.test")))->statusCode(),
             std::optional<int>(409));
    runTask(f.api->requestEmailLinkCode(QStringLiteral("me@orvex.test")));
    const QString code = *f.backend->lastLinkCode(QStringLiteral("me@orvex.test"));
    // The wrong code is picked so that it differs from the real one even if that happens to be
    // 000000, and it keeps six digits so that it passes the client's length check and reaches the
    // backend.
    const QString wrong = code == u"000000" ? QStringLiteral("111111") : QStringLiteral("000000");
    QCOMPARE(apiFailure(f.api->verifyEmailLinkCode(QStringLiteral("me@orvex.test"), wrong))->statusCode(),
             std::optional<int>(401));
    runTask(f.api->verifyEmailLinkCode(QStringLiteral("me@orvex.test"), code));
    QCOMPARE(runTask(f.api->fetchProfile()).email, std::optional<QString>("me@orvex.test"));
  }

  // Each action is confirmed through a new profile. Fetching the configuration registers the
  // device, which gives the reset something to clear, from 1 to 0. Deleting the account has to
  // come last, because the token is refused with 401 from then on.
  void accountActions() {
    runTask(f.api->fetchVpnConfig(false, std::nullopt));
    QCOMPARE(runTask(f.api->fetchProfile()).plan->devicesUsed, 1);
    runTask(f.api->resetDevices());
    QCOMPARE(runTask(f.api->fetchProfile()).plan->devicesUsed, 0);
    runTask(f.api->setSubscriptionAutoRenew(false));
    QCOMPARE(runTask(f.api->fetchProfile()).plan->autoRenew, false);
    runTask(f.api->deleteAccount());
    QCOMPARE(apiFailure(f.api->fetchProfile())->statusCode(), std::optional<int>(401));
  }
};

// Runs the tests with a QCoreApplication, so no display is needed. The class with Q_OBJECT is
// defined in a .cpp file, which is why its moc output is included below.
QTEST_GUILESS_MAIN(TstApiEndpoints)
#include "tst_api_endpoints.moc"

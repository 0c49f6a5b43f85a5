/*
 * Runs the sign-in paths and the configuration download against a backend in a separate process,
 * reached over loopback HTTP. That process is started once in demo mode and shared by the tests,
 * so what they change in it carries over, while the client's token store is emptied before each
 * one. Each test builds its own token store, client and, where needed, service, declared in that
 * order so that they are destroyed in reverse. Faults are set and codes read through the backend's
 * own control addresses or its process wrapper.
 */
#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include "api/api_client.h"
#include "api/credential_stores.h"
#include "auth/real_auth_service.h"
#include "platform/preferences_store.h"
#include "platform/secure_store.h"
#include "support/await.h"
#include "support/dev_backend_process.h"

using namespace orvex;
using namespace orvex::test;

namespace {

// Opens the deep link the way a browser would: one GET to the (loopback) URL.
QCoro::Task<bool> openInBrowser(QNetworkAccessManager* network, QString link, bool* approved) {
  // The link is taken by value, because the coroutine suspends below and a reference could outlive
  // the caller's string.
  QNetworkReply* reply = network->get(QNetworkRequest(QUrl(link)));
  const bool finished = co_await qCoro(reply).waitForFinished(std::chrono::seconds(5));
  // Both are needed: a request that ran into the 5 second limit has not finished, even if no error
  // is set on it yet.
  const bool ok = finished && reply->error() == QNetworkReply::NoError;
  *approved = ok;
  // Deleted later, not here, since the coroutine may have been resumed from a signal of this very
  // reply.
  reply->deleteLater();
  co_return ok;
}

}  // namespace

// Signs in to the demo account against the stand-in backend started as its own process, the way
// the run command starts it.
class TstDemoSignIn : public QObject {
  Q_OBJECT

  DevBackendProcess _backend;
  QString _baseUrl;
  QTemporaryDir _dir;
  // Created in initTestCase() inside the temporary directory, so no preferences of the person
  // running the tests are read or changed.
  std::unique_ptr<PreferencesStore> _preferences;
  // Kept in memory and shared by the tests, so the system's credential store is not touched.
  MemorySecureStore _secure;
  QNetworkAccessManager _browser;

 private Q_SLOTS:
  void initTestCase() {
    // If the process does not start, its output becomes the failure message; the later checks of
    // the code do the same.
    QVERIFY2(_backend.start(QStringLiteral(ORVEX_DEV_BACKEND_PATH), {QStringLiteral("--demo")}),
             qPrintable(_backend.output()));
    _baseUrl = _backend.apiBaseUrl();
    _preferences = std::make_unique<PreferencesStore>(_dir.filePath(QStringLiteral("prefs.ini")));
  }

  void cleanupTestCase() { _backend.stop(); }

  // Removes the token left by the test before, so each one starts signed out.
  void init() { _secure.values.clear(); }

  void byEmailCode() {
    TokenStore tokens(&_secure, _preferences.get());
    ApiClient api([&tokens] { return tokens.read(); }, _baseUrl, std::nullopt, _preferences.get());
    // The empty opener will do, as the e-mail path opens no link.
    RealAuthService auth(api, {}, tokens);
    runTask(auth.restoreSession());
    QCOMPARE(auth.status(), AuthStatus::signedOut);

    runTask(auth.requestEmailCode(QStringLiteral("demo@orvex.test")));
    const QString code = _backend.emailCode(QStringLiteral("demo@orvex.test"));
    QVERIFY2(!code.isEmpty(), qPrintable(_backend.output()));
    runTask(auth.signInWithEmailCode(QStringLiteral("demo@orvex.test"), code));
    QCOMPARE(auth.status(), AuthStatus::signedIn);
    QCOMPARE(auth.currentUser()->displayName, QStringLiteral("Demo User"));
    QVERIFY(auth.currentUser()->isActive);
    QCOMPARE(auth.currentUser()->referralCode, std::optional<QString>("100042"));

    // A new start restores the stored session.
    RealAuthService restarted(api, {}, tokens);
    // A second service over the same store stands for the next start: it knows nothing of the
    // first one and signs in from the token alone.
    runTask(restarted.restoreSession());
    QCOMPARE(restarted.status(), AuthStatus::signedIn);
  }

  // The demo account's two devices include this computer: its figures read the same before and
  // after the client fetched a configuration (and so registered).
  void demoDevicesIncludeThisComputer() {
    TokenStore tokens(&_secure, _preferences.get());
    ApiClient api([&tokens] { return tokens.read(); }, _baseUrl, std::nullopt, _preferences.get());
    RealAuthService auth(api, {}, tokens);
    runTask(auth.requestEmailCode(QStringLiteral("demo@orvex.test")));
    runTask(auth.signInWithEmailCode(QStringLiteral("demo@orvex.test"),
                                     _backend.emailCode(QStringLiteral("demo@orvex.test"))));
    // Read before any configuration was fetched, so the 2 already counts this computer.
    QCOMPARE(auth.currentUser()->devicesUsed, 2);
    QCOMPARE(auth.currentUser()->devicesLimit, 5);
    runTask(api.fetchVpnConfig(false, std::nullopt));
    // Still 2 after the fetch. If the client registered as a device of its own, this would read 3.
    QCOMPARE(runTask(api.fetchProfile()).plan->devicesUsed, 2);
    runTask(api.fetchVpnConfig(true, std::nullopt));
    QCOMPARE(runTask(api.fetchProfile()).plan->devicesUsed, 2);
  }

  void byTelegramDeepLink() {
    TokenStore tokens(&_secure, _preferences.get());
    ApiClient api([&tokens] { return tokens.read(); }, _baseUrl, std::nullopt, _preferences.get());
    QStringList opened;
    bool approvedByLink = false;
    // The flag is passed by address to a coroutine that may suspend, so it is declared before the
    // service and outlives it.
    RealAuthService auth(
        api,
        [this, &opened, &approvedByLink](QString link) {
          opened << link;
          return openInBrowser(&_browser, link, &approvedByLink);
        },
        tokens);
    // The poll interval is left at its normal length here, so the sign-in gets up to 30 seconds.
    runTask(auth.signInWithTelegram(), std::chrono::seconds(30));
    QCOMPARE(auth.status(), AuthStatus::signedIn);
    QCOMPARE(opened.size(), 1);
    // Demo mode approves logins without a browser as well, so signing in alone would not prove
    // that the link works.
    QVERIFY(approvedByLink);
    QVERIFY(opened[0].startsWith(_baseUrl.section(QStringLiteral("/api/"), 0, 0)));
  }

  void byTelegramInDemoModeWithoutABrowser() {
    TokenStore tokens(&_secure, _preferences.get());
    ApiClient api([&tokens] { return tokens.read(); }, _baseUrl, std::nullopt, _preferences.get());
    // Nothing opens the link, so the approval has to come from the backend's demo mode.
    RealAuthService auth(api, {}, tokens);
    runTask(auth.signInWithTelegram(), std::chrono::seconds(30));
    QCOMPARE(auth.status(), AuthStatus::signedIn);
  }

  // Tests that run the stand-in as its own process set faults and read codes over HTTP.
  void controlsOverHttp() {
    const QString origin = _baseUrl.section(QStringLiteral("/api/"), 0, 0);
    QNetworkRequest request(QUrl(origin + QStringLiteral("/__dev/faults")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
    // The body is a string holding JSON, not a nested object, so its quotes are escaped once more
    // when the fault is dumped.
    const nlohmann::json fault{
        {"path", "/api/v1/app/auth/email/request"}, {"status", 503}, {"body", "{\"detail\":\"Down for maintenance\"}"}};
    QNetworkReply* reply = _browser.post(request, QByteArray::fromStdString(fault.dump()));
    // Attaching the spy after the request was sent is early enough, because the reply finishes
    // only once the event loop runs.
    QSignalSpy done(reply, &QNetworkReply::finished);
    QVERIFY(done.wait(5000));
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    reply->deleteLater();

    TokenStore tokens(&_secure, _preferences.get());
    ApiClient api([&tokens] { return tokens.read(); }, _baseUrl, std::nullopt, _preferences.get());
    const auto failure = apiFailure(api.requestEmailCode(QStringLiteral("demo@orvex.test")));
    QVERIFY(failure);
    QCOMPARE(failure->statusCode(), std::optional<int>(503));
    // The text comes from the "detail" field of the answer, so a message from the server takes the
    // place of the client's general one.
    QCOMPARE(failure->message(), QStringLiteral("Down for maintenance"));
    // The fault was used up: the next request is answered normally, and its code can be read.
    runTask(api.requestEmailCode(QStringLiteral("demo@orvex.test")));
    QNetworkReply* codes =
        _browser.get(QNetworkRequest(QUrl(origin + QStringLiteral("/__dev/codes?email=demo%40orvex.test"))));
    QSignalSpy codesDone(codes, &QNetworkReply::finished);
    QVERIFY(codesDone.wait(5000));
    const auto answer = nlohmann::json::parse(codes->readAll().toStdString());
    // Checks the length as text, so a code with leading zeros still counts as six characters.
    QCOMPARE(answer["sign_in"].get<std::string>().size(), std::size_t(6));
    codes->deleteLater();
  }

  void demoConfigurationFitsTheClient() {
    TokenStore tokens(&_secure, _preferences.get());
    ApiClient api([&tokens] { return tokens.read(); }, _baseUrl, std::nullopt, _preferences.get());
    RealAuthService auth(api, {}, tokens);
    runTask(auth.signInWithTelegram(), std::chrono::seconds(30));
    // Asks for ad blocking and a named location; the name mixes Cyrillic and a section sign, so it
    // also has to survive encoding on the way out and back.
    const nlohmann::ordered_json config = runTask(api.fetchVpnConfig(true, QStringLiteral("Стелс § 2")));
    const auto& outbounds = config["outbounds"];
    const auto& select = outbounds[0];
    QCOMPARE(select["type"].get<std::string>(), std::string("selector"));
    QCOMPARE(select["tag"].get<std::string>(), std::string("Select"));
    // The requested location comes back as the selector's default; without a request it is "Auto",
    // as checked at the end.
    QCOMPARE(select["default"].get<std::string>(), std::string("Стелс § 2"));
    QStringList options;
    for (const auto& option : select["outbounds"]) options << QString::fromStdString(option.get<std::string>());
    for (const char* expected : {"Auto", "Быстрый", "Стелс § 1", "Стелс § 2"})
      QVERIFY(options.contains(QString::fromUtf8(expected)));
    // Every proxy endpoint is a loopback listener a latency probe can reach.
    int probed = 0;
    for (const auto& outbound : outbounds) {
      // Entries without a server, such as the selector, are no endpoints and have nothing to
      // connect to.
      if (!outbound.contains("server")) continue;
      QCOMPARE(outbound["server"].get<std::string>(), std::string("127.0.0.1"));
      QTcpSocket socket;
      socket.connectToHost(QHostAddress::LocalHost, quint16(outbound["server_port"].get<int>()));
      QVERIFY(socket.waitForConnected(1500));
      ++probed;
    }
    // Keeps the loop from passing without having checked anything, should the endpoints be absent.
    QVERIFY(probed >= 4);
    // Ad blocking asked for: the route rejects ad domains.
    QVERIFY(config["route"].dump().find("\"reject\"") != std::string::npos);
    // The same call without ad blocking or a location is the counterpart: it shows that the reject
    // rule depends on the request.
    const nlohmann::ordered_json plain = runTask(api.fetchVpnConfig(false, std::nullopt));
    QVERIFY(plain["route"].dump().find("\"reject\"") == std::string::npos);
    QCOMPARE(plain["outbounds"][0]["default"].get<std::string>(), std::string("Auto"));
  }
};

QTEST_GUILESS_MAIN(TstDemoSignIn)
#include "tst_demo_signin.moc"

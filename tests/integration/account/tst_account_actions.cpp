/*
 * Drives the linking, device reset and account deletion flows end to end, then checks signals,
 * messages, session state and the requests the backend recorded. Tests start from the empty stores
 * made in init, sign in through signInAs, and build the object under test from the shared auth
 * service and client factory. runTask waits for a flow to finish, so the checks after it see the
 * final state. Setting f.secure.failAll makes the credential store fail from that point in a test.
 */
#include <QSignalSpy>
#include <QTest>

#include "api/credential_stores.h"
#include "auth/real_auth_service.h"
#include "backend_fixture.h"
#include "screens/profile/account_actions.h"
#include "settings/settings_service.h"
#include "support/vpn_test_support.h"

using namespace orvex;
using namespace orvex::test;

namespace {

// The tests sign in with a stored token through restoreSession, so the callback the auth service
// takes only has to answer false.
QCoro::Task<bool> notOpened() {
  co_return false;
}

}  // namespace

// The profile's account actions over the real client, auth service, token store and the
// stand-in backend on loopback.
class TstAccountActions : public QObject {
  Q_OBJECT

  BackendFixture f;
  // These are declared in dependency order: the token reader of api holds a raw pointer to tokens,
  // and auth is built from both. init creates them top down and cleanup releases them bottom up.
  std::unique_ptr<TokenStore> tokens;
  std::unique_ptr<ApiClient> api;
  std::unique_ptr<RealAuthService> auth;
  // Gives the account actions clients of their own, apart from the api used by auth, so a test can
  // change the token source of one side alone.
  AccountClientFactory clients;

  // Matches by suffix, so callers leave out the base path. The backend is new for each test, but
  // whatever signInAs requested is counted too.
  int requestsTo(const QByteArray& path) const {
    int count = 0;
    for (const dev::RecordedRequest& request : f.backend->requests())
      if (request.path.endsWith(path)) ++count;
    return count;
  }

  // The account actions' requests carry the current token without reading the store, so that a
  // store failure hits only what reads it (the auth service's own requests).
  void useTokenWithoutTheStore() {
    // Call this after signInAs and before setting failAll: the read needs a working store that
    // holds a token, because the optional is dereferenced directly.
    const QString token = *runTask(tokens->read());
    const QString baseUrl = f.backend->baseUrl();
    // Token and URL are captured by value, so these clients no longer depend on the store.
    clients = [token, baseUrl] { return std::make_unique<ApiClient>([token] { return yieldToken(token); }, baseUrl); };
  }

  // Signs in the way a restart does: the token is put into the store first, then restoreSession
  // finds it there.
  void signInAs(const char* accountId) {
    runTask(tokens->write(f.backend->issueToken(QString::fromLatin1(accountId))));
    runTask(auth->restoreSession());
    QCOMPARE(auth->status(), AuthStatus::signedIn);
  }

 private Q_SLOTS:
  void init() {
    f.start();
    tokens = std::make_unique<TokenStore>(&f.secure, f.preferences.get());
    TokenStore* store = tokens.get();
    // The base URL can be taken only after f.start(), because the backend listens on a port chosen
    // by the system.
    const QString baseUrl = f.backend->baseUrl();
    api = std::make_unique<ApiClient>([store] { return store->read(); }, baseUrl);
    auth = std::make_unique<RealAuthService>(
        *api, [](QString) { return notOpened(); }, *tokens);
    // The reader asks the store whenever a client wants the token, so a later change or failure of
    // the store reaches these clients as well.
    clients = [store, baseUrl] { return std::make_unique<ApiClient>([store] { return store->read(); }, baseUrl); };
  }

  // The factory goes first because it holds the raw store pointer, then auth before the api and
  // tokens it was built from. f.stop() comes last, since tokens was given a pointer to the
  // fixture's preferences.
  void cleanup() {
    clients = {};
    auth.reset();
    api.reset();
    tokens.reset();
    f.stop();
  }

  void linkingAnAddressGoesThroughCodeAndRefreshesTheProfile() {
    signInAs(dev::DevBackend::kFreeAccountId);
    EmailLinkController controller(auth.get(), clients);
    QSignalSpy linked(&controller, &EmailLinkController::linked);
    QSignalSpy refreshed(&controller, &EmailLinkController::profileRefreshed);

    const QString address = QStringLiteral("new.address@orvex.test");
    // An empty code makes this the first phase, which asks for a code. The spaces around the
    // address check that it is trimmed: the code is then looked up under the bare address.
    runTask(controller.runSubmit(QStringLiteral("  ") + address + QStringLiteral(" "), QString()));
    QVERIFY2(controller.error().isEmpty(), qPrintable(controller.error()));
    QVERIFY(controller.codeSent());
    const std::optional<QString> code = f.backend->lastLinkCode(address);
    QVERIFY(code);

    // The address of the code phase is the one the code went to, whatever the field holds now.
    runTask(controller.runSubmit(QStringLiteral("other@orvex.test"), *code));
    QVERIFY2(controller.error().isEmpty(), qPrintable(controller.error()));
    QCOMPARE(linked.count(), 1);
    // The first index picks the emission, the second its argument.
    QCOMPARE(linked.at(0).at(0).toString(), address);
    QCOMPARE(refreshed.count(), 1);
    QVERIFY(!controller.busy());
    // The refreshed profile must have reached the auth service too, not only the controller's
    // signals.
    QCOMPARE(auth->currentUser()->email, std::optional<QString>(address));
  }

  void linkingFailuresShowTheirLine_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("askForCodeFirst");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("expected");
    // Counts code requests and verifications together. A wrong code gives 2, one of each; five
    // digits give 1, because the code is refused before a verification is sent.
    QTest::addColumn<int>("linkRequests");

    QTest::newRow("invalid address, no request") << "en"
                                                 << "not-an-address" << false << ""
                                                 << "Enter a valid e-mail address." << 0;
    QTest::newRow("address of another account") << "en"
                                                << "demo@orvex.test" << false << ""
                                                << "This e-mail is already linked to another account." << 1;
    QTest::newRow("taken, in Russian") << "ru"
                                       << "demo@orvex.test" << false << ""
                                       << "Эта почта уже привязана к другому аккаунту." << 1;
    QTest::newRow("five digits, no verify") << "en"
                                            << "five@orvex.test" << true << "12345"
                                            << "Enter the 6-digit code from Telegram." << 1;
    QTest::newRow("wrong code") << "en"
                                << "wrong@orvex.test" << true << "000000"
                                << "Wrong code. Please try again." << 2;
  }

  void linkingFailuresShowTheirLine() {
    QFETCH(QString, language);
    QFETCH(QString, address);
    QFETCH(bool, askForCodeFirst);
    QFETCH(QString, code);
    QFETCH(QString, expected);
    QFETCH(int, linkRequests);
    signInAs(dev::DevBackend::kFreeAccountId);
    EmailLinkController controller(auth.get(), clients);
    TestSettings settings;
    runTask(settings.settings->setAppLanguage(appLanguageFromCode(language)));
    // From here the error lines follow the app language, which was set just above from the row.
    controller.followSettings(settings.settings.get());
    QSignalSpy linked(&controller, &EmailLinkController::linked);

    if (askForCodeFirst) {
      runTask(controller.runSubmit(address, QString()));
      QVERIFY(controller.codeSent());
      // A wrong code must not be the right one by chance.
      if (code == f.backend->lastLinkCode(address)) code = QStringLiteral("111111");
    }
    // Rows without askForCodeFirst have an empty code, so this call is the code request itself and
    // must fail there. For the other rows it is the verification.
    runTask(controller.runSubmit(address, code));
    QCOMPARE(controller.error(), expected);
    QVERIFY(!controller.busy());
    QCOMPARE(linked.count(), 0);
    QCOMPARE(requestsTo("/email/link/request") + requestsTo("/email/link/verify"), linkRequests);

    // Editing a field removes the line; the phase stays.
    controller.clearError();
    QVERIFY(controller.error().isEmpty());
    // A failed code request leaves the controller in the address phase, and a failed verification
    // leaves it in the code phase, so the user can correct the entry and retry.
    QCOMPARE(controller.codeSent(), askForCodeFirst);
  }

  void resetDevicesReportsDoneOrTheBackendsMessage() {
    signInAs(dev::DevBackend::kDemoAccountId);
    AccountActions actions(auth.get(), clients);
    QSignalSpy notices(&actions, &AccountActions::notice);
    runTask(actions.runResetDevices());
    QCOMPARE(requestsTo("/devices/reset"), 1);
    QCOMPARE(notices.count(), 1);
    QCOMPARE(notices.at(0).at(0).toString(), QStringLiteral("Devices reset"));
    // The profile is read again after the reset.
    QVERIFY(requestsTo("/profile") >= 2);

    // Added between the two runs, so the first reset succeeds and the second gets the 500.
    f.backend->addFault(QStringLiteral("/api/v1/app/devices/reset"),
                        answer(500, R"({"detail":"Devices are locked for maintenance."})"));
    TestSettings settings;
    actions.followSettings(settings.settings.get());
    // With the app in Russian, the backend's own text must still be shown unchanged.
    runTask(settings.settings->setAppLanguage(AppLanguage::ru));
    runTask(actions.runResetDevices());
    QCOMPARE(notices.count(), 2);
    QCOMPARE(notices.at(1).at(0).toString(), QStringLiteral("Devices are locked for maintenance."));
    QVERIFY(!actions.busy());
  }

  void deletionSignsOutAndForgetsTheSession() {
    signInAs(dev::DevBackend::kFreeAccountId);
    AccountActions actions(auth.get(), clients);
    QSignalSpy signedOut(&actions, &AccountActions::signedOut);
    QSignalSpy notices(&actions, &AccountActions::notice);
    runTask(actions.runDeleteAccount());
    QCOMPARE(signedOut.count(), 1);
    QCOMPARE(notices.count(), 0);
    QCOMPARE(auth->status(), AuthStatus::signedOut);
    // The token must be gone both through TokenStore and in the raw storage below it, where a
    // leftover under another key would show.
    QVERIFY(!runTask(tokens->read()));
    QVERIFY(f.secure.values.isEmpty());
    QVERIFY(!f.backend->account(QString::fromLatin1(dev::DevBackend::kFreeAccountId)));
  }

  void failedDeletionKeepsTheUserSignedIn() {
    signInAs(dev::DevBackend::kFreeAccountId);
    // The detail of this answer is the text the notice must show.
    f.backend->addFault(QStringLiteral("/api/v1/app/account/delete"), answer(503, R"({"detail":"Try again later."})"));
    AccountActions actions(auth.get(), clients);
    QSignalSpy signedOut(&actions, &AccountActions::signedOut);
    QSignalSpy notices(&actions, &AccountActions::notice);
    runTask(actions.runDeleteAccount());
    QCOMPARE(signedOut.count(), 0);
    QCOMPARE(notices.count(), 1);
    QCOMPARE(notices.at(0).at(0).toString(), QStringLiteral("Try again later."));
    QCOMPARE(auth->status(), AuthStatus::signedIn);
    // The saved token has to survive a refused deletion, or the user would be signed out at the
    // next start.
    QVERIFY(runTask(tokens->read()));
  }

  // A credential store that stops answering must not leave the screen waiting for ever.
  void aFailingCredentialStoreIsReportedNotStuck_data() {
    QTest::addColumn<bool>("requestHasToken");
    QTest::addColumn<bool>("accountDeleted");
    // Here the store fails before the request can get its token, so the account must remain.
    QTest::newRow("token unreadable for the request") << false << false;
    // Here the request carries a fixed token and succeeds, so the store failure hits only the
    // removal of the saved session.
    QTest::newRow("deleted, but the session cannot be removed") << true << true;
  }

  void aFailingCredentialStoreIsReportedNotStuck() {
    QFETCH(bool, requestHasToken);
    QFETCH(bool, accountDeleted);
    signInAs(dev::DevBackend::kFreeAccountId);
    // Must come before failAll, because it reads the token from the store.
    if (requestHasToken) useTokenWithoutTheStore();
    f.secure.failAll = true;
    AccountActions actions(auth.get(), clients);
    QSignalSpy signedOut(&actions, &AccountActions::signedOut);
    QSignalSpy notices(&actions, &AccountActions::notice);
    runTask(actions.runDeleteAccount());
    QVERIFY(!actions.busy());
    // The lookup is negated: true means the backend no longer has the account.
    QCOMPARE(!f.backend->account(QString::fromLatin1(dev::DevBackend::kFreeAccountId)), accountDeleted);
    if (!accountDeleted) {
      // Nothing happened: the user stays, and is told why.
      QCOMPARE(notices.count(), 1);
      QVERIFY(!notices.at(0).at(0).toString().isEmpty());
      QCOMPARE(signedOut.count(), 0);
      QCOMPARE(auth->status(), AuthStatus::signedIn);
      return;
    }
    // The account is gone: the session ends here, and the login screen is told the saved one stayed.
    QCOMPARE(notices.count(), 0);
    QCOMPARE(signedOut.count(), 1);
    QCOMPARE(signedOut.at(0).at(0).toBool(), true);
    QCOMPARE(auth->status(), AuthStatus::signedOut);
    QVERIFY(!auth->currentUser());
  }

  // The action went through; reading the profile again afterwards fails in the credential store.
  void aFailedRefreshAfterAnActionStillEndsIt() {
    signInAs(dev::DevBackend::kDemoAccountId);
    // The fixed token lets the reset itself through; the profile read that follows goes through
    // the auth service, whose client still asks the failing store.
    useTokenWithoutTheStore();
    AccountActions actions(auth.get(), clients);
    QSignalSpy notices(&actions, &AccountActions::notice);
    f.secure.failAll = true;
    runTask(actions.runResetDevices());
    QCOMPARE(requestsTo("/devices/reset"), 1);
    QVERIFY(!actions.busy());
    // Exactly one notice: the failed refresh must not add a second one or replace the success
    // text.
    QCOMPARE(notices.count(), 1);
    QCOMPARE(notices.at(0).at(0).toString(), QStringLiteral("Devices reset"));

    // The store works again while the code is requested and fails just before the verification, so
    // only the refresh after linking meets the failure.
    f.secure.failAll = false;
    EmailLinkController controller(auth.get(), clients);
    QSignalSpy linked(&controller, &EmailLinkController::linked);
    QSignalSpy refreshed(&controller, &EmailLinkController::profileRefreshed);
    const QString address = QStringLiteral("refresh.fails@orvex.test");
    runTask(controller.runSubmit(address, QString()));
    const std::optional<QString> code = f.backend->lastLinkCode(address);
    QVERIFY(code);
    f.secure.failAll = true;
    runTask(controller.runSubmit(address, *code));
    QCOMPARE(linked.count(), 1);
    // profileRefreshed marks the end of the refresh attempt, so it is expected even though the
    // read failed.
    QCOMPARE(refreshed.count(), 1);
    QVERIFY(!controller.busy());
    QVERIFY2(controller.error().isEmpty(), qPrintable(controller.error()));
  }

  void aSecondPressWhileOneRunsIsIgnored() {
    signInAs(dev::DevBackend::kDemoAccountId);
    AccountActions actions(auth.get(), clients);
    QSignalSpy notices(&actions, &AccountActions::notice);
    // resetDevices starts the action and returns without waiting, unlike runResetDevices. busy()
    // must already be true on return, because that is what turns the next presses away.
    actions.resetDevices();
    QVERIFY(actions.busy());
    actions.resetDevices();
    actions.deleteAccount();
    // Runs the event loop until the first reset has reported; the counts below then show that the
    // other two presses sent nothing.
    QTRY_COMPARE(notices.count(), 1);
    QCOMPARE(requestsTo("/devices/reset"), 1);
    QCOMPARE(requestsTo("/account/delete"), 0);
  }
};

// The test class is declared in this source file, so its moc output has to be included after it.
QTEST_MAIN(TstAccountActions)
#include "tst_account_actions.moc"

/*
 * Drives the login controller against a fake auth service that records sign-in requests and
 * answers them with a chosen outcome; the tests then compare the controller's properties and
 * signals with the expected ones. The fake has two modes. With holdCalls set, a request waits at
 * its own gate until release() decides how it ends, which lets a test look at the busy state or
 * delete the controller meanwhile. With holdCalls cleared, a request ends by itself with the
 * outcome stored in immediate. Tests of the code phase start with enterCodePhase, which clears
 * holdCalls and relies on immediate still being success.
 */
#include <QCoroSignal>
#include <QSignalSpy>
#include <QTest>

#include <deque>
#include <memory>
#include <stdexcept>

#include "api/api_exception.h"
#include "auth/auth_service.h"
#include "screens/auth/login_controller.h"
#include "settings/settings_service.h"
#include "support/await.h"
#include "support/vpn_test_support.h"

using namespace orvex;

namespace {

// Opens once; each call of the fake waits on a fresh one, so no signal is awaited twice.
class Gate : public QObject {
  Q_OBJECT
 Q_SIGNALS:
  void opened();
};

// How a request ends in _hold: success returns, the others throw. apiMessage carries a text from
// the backend, apiEmpty is the same exception type with an empty text, otherError is not an
// ApiException, and notStored has a type of its own, so the controller's different failure texts
// can be told apart.
enum class Outcome { success, apiMessage, apiEmpty, otherError, notStored };

// Records every call and holds it until the test releases it with an outcome.
class FakeAuth : public AuthService {
 public:
  // Arguments as the service received them, so the tests can see trimming done by the controller.
  // Fields that an operation does not have stay empty.
  struct Call {
    QString op;
    QString email;
    QString code;
  };

  // Fixed answers: the fake stays signed out even after a successful sign-in, so what the tests
  // observe comes from the controller's own state.
  AuthStatus status() const override { return AuthStatus::signedOut; }
  bool signingIn() const override { return false; }
  const std::optional<AppUser>& currentUser() const override { return _user; }
  QCoro::Task<> restoreSession() override { co_return; }
  QCoro::Task<> refreshProfile() override { co_return; }
  QCoro::Task<> signOut() override { co_return; }
  QCoro::Task<> signInWithTelegram() override { return _hold({QStringLiteral("telegram"), {}, {}}); }
  // Not a coroutine itself: it copies the arguments into a Call and passes on the task of _hold,
  // so nothing refers to this function's parameters once it has returned.
  QCoro::Task<> requestEmailCode(QString email) override {
    return _hold({QStringLiteral("requestEmailCode"), email, {}});
  }
  QCoro::Task<> signInWithEmailCode(QString email, QString code) override {
    return _hold({QStringLiteral("signInWithEmailCode"), email, code});
  }

  // Answers the oldest held call.
  void release(Outcome outcome, const QString& message = {}) {
    // With no held call this records a failure and returns before front() is touched. It leaves
    // only this function; the calling test goes on.
    QVERIFY(!_pending.empty());
    // The gate outlives the release: the awaiting call may resume from the event loop.
    _released.push_back(std::move(_pending.front()));
    // The front element was moved out above, so what is dropped here is an empty shell; the gate
    // itself keeps its address under its new owner.
    _pending.pop_front();
    *_released.back().outcome = {outcome, message};
    // Emitted last, because the waiting coroutine may resume inside this emit and read the outcome
    // straight away. Storing the outcome afterwards would let it end with the value captured when
    // the call began.
    Q_EMIT _released.back().gate->opened();
  }

  QList<Call> calls;
  int finished = 0;  // calls that got their answer
  // Tests that await a run... method to its end must clear this first, since nobody would open the
  // gate while they wait. Tests of the busy state leave it set.
  bool holdCalls = true;
  Outcome immediate = Outcome::success;
  QString immediateMessage;

 private:
  struct Result {
    Outcome outcome = Outcome::success;
    QString message;
  };
  // One held call. The result is shared with the suspended coroutine, so what release() writes
  // here is what the coroutine reads when it resumes.
  struct Pending {
    std::unique_ptr<Gate> gate;
    std::shared_ptr<Result> outcome;
  };

  // Takes the call by value so that the coroutine frame owns it across the suspension. A QCoro
  // task starts running at once, so the call is recorded and the gate is being awaited before the
  // caller gets the task back.
  QCoro::Task<> _hold(Call call) {
    calls.append(call);
    // Captures immediate at the time of the call; changing it later does not affect a call already
    // held. release() overwrites this value for held calls.
    auto result = std::make_shared<Result>(Result{immediate, immediateMessage});
    if (holdCalls) {
      _pending.push_back({std::make_unique<Gate>(), result});
      // The pointer stays valid when release() moves the Pending to the other queue, because only
      // the unique_ptr moves, not the Gate.
      Gate* gate = _pending.back().gate.get();
      co_await qCoro(gate, &Gate::opened);
    }
    // Counted before the switch, so calls that end by throwing are included.
    ++finished;
    switch (result->outcome) {
      case Outcome::success: co_return;
      case Outcome::apiMessage: throw ApiException(result->message, 400);
      // The message is dropped on purpose of this outcome: even if immediateMessage is set, the
      // controller gets an empty text and has to supply its own.
      case Outcome::apiEmpty: throw ApiException(QString(), 500);
      case Outcome::otherError: throw std::runtime_error("engine room on fire");
      case Outcome::notStored: throw SessionNotStoredError();
    }
  }

  std::optional<AppUser> _user;
  std::deque<Pending> _pending;
  // Keeps opened gates until the fake is destroyed, so a gate is not deleted while its own signal
  // is still being delivered.
  std::deque<Pending> _released;
};

}  // namespace

// Qt Test runs each private slot as a test and feeds it the rows of the slot with the same name
// plus "_data", if there is one. Helpers therefore stay outside the slots section.
class LoginControllerTest : public QObject {
  Q_OBJECT

 private:
  // A controller in the code phase with the countdown at 60.
  void enterCodePhase(FakeAuth& auth, LoginController& login) {
    // Stays cleared for the rest of the test. The submit below must succeed, so call this helper
    // before setting immediate to a failure.
    auth.holdCalls = false;
    test::runTask(login.runSubmit(QStringLiteral("a@b.io"), {}));
    QVERIFY(login.codeSent());
    QCOMPARE(login.resendSeconds(), 60);
  }

 private Q_SLOTS:
  void addressPhaseRequestsCodeThenVerifies() {
    FakeAuth auth;
    auth.holdCalls = false;
    LoginController login(&auth);
    QSignalSpy failed(&login, &LoginController::failed);
    QCOMPARE(login.primaryLabelKey(), QStringLiteral("login.sendCode"));

    // In the address phase the code argument has no use: the request carries the address alone,
    // without the surrounding blanks and the newline.
    test::runTask(login.runSubmit(QStringLiteral("  user@example.com \n"), QStringLiteral("ignored")));
    QVERIFY(login.codeSent());
    QCOMPARE(login.primaryLabelKey(), QStringLiteral("login.verify"));
    QVERIFY(!login.busy());

    // The field stays editable: verify sends whatever it holds now, trimmed.
    test::runTask(login.runSubmit(QStringLiteral(" other@example.com"), QStringLiteral(" 123456 ")));
    QCOMPARE(auth.calls.size(), 2);
    QCOMPARE(auth.calls[0].op, QStringLiteral("requestEmailCode"));
    QCOMPARE(auth.calls[0].email, QStringLiteral("user@example.com"));
    QCOMPARE(auth.calls[1].op, QStringLiteral("signInWithEmailCode"));
    QCOMPARE(auth.calls[1].email, QStringLiteral("other@example.com"));
    QCOMPARE(auth.calls[1].code, QStringLiteral("123456"));
    QCOMPARE(failed.count(), 0);
    // A sign-in does not restart the countdown.
    QCOMPARE(login.resendSeconds(), 60);
  }

  void resendCountdown_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("ticks");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("label");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("timerRunning");
    // Each tick takes one second off 60, so 18 ticks leave 42. The timer stops and the button is
    // enabled together, at tick 60 and not at 59. A 61st tick must leave the value at 0, not take
    // it to -1.
    QTest::newRow("just sent") << "en" << 0 << 60 << "Resend in 60 s" << false << true;
    QTest::newRow("one tick") << "en" << 1 << 59 << "Resend in 59 s" << false << true;
    QTest::newRow("last second") << "en" << 59 << 1 << "Resend in 1 s" << false << true;
    QTest::newRow("sixty ticks") << "en" << 60 << 0 << "Resend code" << true << false;
    QTest::newRow("stray tick after the end") << "en" << 61 << 0 << "Resend code" << true << false;
    QTest::newRow("russian, counting") << "ru" << 18 << 42 << QString::fromUtf8("Повторная отправка через 42 s")
                                       << false << true;
    QTest::newRow("russian, done") << "ru" << 60 << 0 << QString::fromUtf8("Отправить код ещё раз") << true << false;
  }

  void resendCountdown() {
    QFETCH(QString, language);
    QFETCH(int, ticks);
    QFETCH(int, seconds);
    QFETCH(QString, label);
    QFETCH(bool, enabled);
    QFETCH(bool, timerRunning);

    FakeAuth auth;
    LoginController login(&auth);
    test::TestSettings settings;
    test::runTask(settings.settings->setAppLanguage(appLanguageFromCode(language)));
    login.followSettings(settings.settings.get());
    enterCodePhase(auth, login);
    // Attached after the code was sent, so the change to disabled at the start of the countdown is
    // not counted.
    QSignalSpy enabledChanges(&login, &LoginController::resendEnabledChanged);
    QCOMPARE(login.resendTimer().interval(), 1000);

    // The controller's real timer is running too, but this loop does not return to the event loop,
    // so no timeout can slip in an extra tick.
    for (int i = 0; i < ticks; ++i) login.tickResendCountdown();
    QCOMPARE(login.resendSeconds(), seconds);
    QCOMPARE(login.resendLabel(), label);
    QCOMPARE(login.resendEnabled(), enabled);
    QCOMPARE(login.resendTimer().isActive(), timerRunning);
    // Never enabled before the countdown ends: the only change to enabled is the final one.
    const int expectedChanges = enabled ? 1 : 0;
    // Also catches flicker that the end state would hide: 59 ticks must give no change, and 61
    // ticks still just one.
    QCOMPARE(enabledChanges.count(), expectedChanges);
  }

  // The ticks above are driven by hand; here the screen's own timer makes one.
  void timerDrivesTheCountdown() {
    FakeAuth auth;
    LoginController login(&auth);
    enterCodePhase(auth, login);
    // Polls for up to five seconds, since the first timeout is due after about one second and a
    // busy machine may deliver it late.
    QTRY_COMPARE_WITH_TIMEOUT(login.resendSeconds(), 59, 5000);
    QVERIFY(login.resendTimer().isActive());
  }

  void resendRestartsCountdownOnlyOnSuccess_data() {
    QTest::addColumn<int>("outcome");
    QTest::addColumn<int>("secondsAfter");
    QTest::addColumn<bool>("enabledAfter");
    QTest::addColumn<QString>("message");
    QTest::newRow("success") << int(Outcome::success) << 60 << false << QString();
    QTest::newRow("backend detail") << int(Outcome::apiMessage) << 0 << true << "Too many requests.";
    // The expected text is also copied into immediateMessage below, but apiEmpty throws an empty
    // message, so the text seen here must be the controller's own fallback.
    QTest::newRow("no message") << int(Outcome::apiEmpty) << 0 << true << "This sign-in method is not available yet.";
  }

  void resendRestartsCountdownOnlyOnSuccess() {
    QFETCH(int, outcome);
    QFETCH(int, secondsAfter);
    QFETCH(bool, enabledAfter);
    QFETCH(QString, message);

    FakeAuth auth;
    LoginController login(&auth);
    enterCodePhase(auth, login);
    // Runs the countdown out, because a resend is ignored until it has ended. Starting from 0 also
    // separates the results: a restart shows 60, a failure leaves 0 with the button enabled for
    // another try.
    for (int i = 0; i < 60; ++i) login.tickResendCountdown();
    QVERIFY(login.resendEnabled());

    QSignalSpy failed(&login, &LoginController::failed);
    auth.immediate = Outcome(outcome);
    auth.immediateMessage = message;
    test::runTask(login.runResend(QStringLiteral(" a@b.io ")));
    QCOMPARE(auth.calls.last().op, QStringLiteral("requestEmailCode"));
    QCOMPARE(auth.calls.last().email, QStringLiteral("a@b.io"));
    QCOMPARE(login.resendSeconds(), secondsAfter);
    QCOMPARE(login.resendEnabled(), enabledAfter);
    QCOMPARE(login.resendTimer().isActive(), secondsAfter > 0);
    QVERIFY(login.codeSent());
    QCOMPARE(failed.count(), message.isEmpty() ? 0 : 1);
    // The guard matters: with no failure the spy is empty and first() would have nothing to
    // return.
    if (!message.isEmpty()) QCOMPARE(failed.first().first().toString(), message);
  }

  void resendWhileCountingDownDoesNothing() {
    FakeAuth auth;
    LoginController login(&auth);
    enterCodePhase(auth, login);
    // Moves the value from 60 to 59, so that an unwanted restart would show; at 60 it would look
    // the same as no restart.
    login.tickResendCountdown();
    const auto callsBefore = auth.calls.size();
    test::runTask(login.runResend(QStringLiteral("a@b.io")));
    QCOMPARE(auth.calls.size(), callsBefore);
    QCOMPARE(login.resendSeconds(), 59);
  }

  void failureTexts_data() {
    // "send" and "verify" both end in the same runSubmit call; what differs is the phase the
    // controller is in. The message column is what the fake throws, the shown column what the user
    // must read.
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("shown");
    const QString unavailableEn = QStringLiteral("This sign-in method is not available yet.");
    const QString unavailableRu = QString::fromUtf8("Этот способ входа пока недоступен.");
    QTest::newRow("invalid address") << "send" << int(Outcome::apiMessage) << "Enter a valid e-mail address."
                                     << "en"
                                     << "Enter a valid e-mail address.";
    // Backend texts are not translated; the language affects only the controller's own texts, as
    // the rows without a message show.
    QTest::newRow("backend message is shown as is in russian")
        << "send" << int(Outcome::apiMessage) << "Enter a valid e-mail address."
        << "ru"
        << "Enter a valid e-mail address.";
    QTest::newRow("telegram timeout") << "telegram" << int(Outcome::apiMessage)
                                      << "The Telegram login timed out. Please try again."
                                      << "en"
                                      << "The Telegram login timed out. Please try again.";
    QTest::newRow("verify without message") << "verify" << int(Outcome::apiEmpty) << ""
                                            << "en" << unavailableEn;
    QTest::newRow("telegram, not an api error") << "telegram" << int(Outcome::otherError) << ""
                                                << "en" << unavailableEn;
    QTest::newRow("session not stored, english")
        << "verify" << int(Outcome::notStored) << ""
        << "en"
        << "Could not save the session on this computer: the system's credential store is unavailable.";
    QTest::newRow("session not stored, russian")
        << "telegram" << int(Outcome::notStored) << ""
        << "ru"
        << QString::fromUtf8(
               "Не удалось сохранить сеанс на этом компьютере: системное хранилище учётных данных "
               "недоступно.");
    QTest::newRow("fallback follows the language") << "telegram" << int(Outcome::otherError) << ""
                                                   << "ru" << unavailableRu;
  }

  void failureTexts() {
    QFETCH(QString, action);
    QFETCH(int, outcome);
    QFETCH(QString, message);
    QFETCH(QString, language);
    QFETCH(QString, shown);

    FakeAuth auth;
    LoginController login(&auth);
    test::TestSettings settings;
    test::runTask(settings.settings->setAppLanguage(appLanguageFromCode(language)));
    login.followSettings(settings.settings.get());
    // Must come before immediate is set to the failure below, or the code request itself would
    // fail and the code phase would not be reached.
    if (action == QLatin1String("verify")) enterCodePhase(auth, login);
    auth.holdCalls = false;
    auth.immediate = Outcome(outcome);
    auth.immediateMessage = message;
    const bool codeSentBefore = login.codeSent();
    // Created after the preparation, so the single signal expected below belongs to the action
    // under test.
    QSignalSpy failed(&login, &LoginController::failed);

    if (action == QLatin1String("telegram"))
      test::runTask(login.runTelegram());
    else
      test::runTask(login.runSubmit(QStringLiteral("bad"), QStringLiteral("1")));

    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.first().first().toString(), shown);
    QVERIFY(!login.busy());
    QCOMPARE(login.codeSent(), codeSentBefore);  // the phase is kept
  }

  void pressesWhileBusyAreIgnored() {
    FakeAuth auth;
    LoginController login(&auth);
    QSignalSpy busyChanges(&login, &LoginController::busyChanged);
    QSignalSpy legal(&login, &LoginController::legalRequested);

    // The fake holds this call, so the controller stays busy until release() and the presses below
    // meet a running action.
    login.signInWithTelegram();
    QVERIFY(login.busy());
    QCOMPARE(auth.calls.size(), 1);

    login.signInWithTelegram();
    login.submit(QStringLiteral("a@b.io"), QString());
    login.resend(QStringLiteral("a@b.io"));
    login.openLegal(QStringLiteral("/legal/terms"));
    QCOMPARE(auth.calls.size(), 1);
    QCOMPARE(legal.count(), 0);
    // No countdown is running here, so it is the running action that disables the button.
    QVERIFY(!login.resendEnabled());

    auth.release(Outcome::success);
    // Waits instead of checking at once, because the controller may resume from the event loop
    // after the release.
    QTRY_VERIFY(!login.busy());
    // One change to busy and one back; a press ignored in between must not add a pair.
    QCOMPARE(busyChanges.count(), 2);

    // Usable again once the action ended.
    login.openLegal(QStringLiteral("/legal/privacy"));
    QCOMPARE(legal.count(), 1);
    QCOMPARE(legal.first().first().toString(), QStringLiteral("/legal/privacy"));
    login.signInWithTelegram();
    QCOMPARE(auth.calls.size(), 2);
    auth.release(Outcome::success);
    QTRY_VERIFY(!login.busy());
  }

  void unknownLegalPathIsRefused() {
    FakeAuth auth;
    LoginController login(&auth);
    QSignalSpy legal(&login, &LoginController::legalRequested);
    login.openLegal(QStringLiteral("/settings"));
    QCOMPARE(legal.count(), 0);
  }

  void completionAfterTheScreenWasLeftChangesNothing() {
    FakeAuth auth;
    auto* login = new LoginController(&auth);
    login->submit(QStringLiteral("a@b.io"), QString());
    QVERIFY(login->busy());
    // Deleted while its request is still held, as happens when the user leaves the screen. The
    // fake outlives it, so the release below still has a call to answer.
    delete login;
    auth.release(Outcome::success);
    // The action ends after its screen is gone and touches nothing of it (ASan would object).
    QTRY_COMPARE(auth.finished, 1);
    // Lets events that are already queued run, so that late work of the deleted controller would
    // show up inside this test.
    QTest::qWait(0);
    QCOMPARE(auth.calls.size(), 1);
  }

  void withoutAuthServiceTheFallbackIsShown() {
    LoginController login(static_cast<AuthService*>(nullptr));
    QSignalSpy failed(&login, &LoginController::failed);
    // The missing service must be reported like any other failure: one message, and busy is
    // cleared again.
    test::runTask(login.runTelegram());
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.first().first().toString(), QStringLiteral("This sign-in method is not available yet."));
    QVERIFY(!login.busy());
  }

  void welcomeTitle_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("hasBrand");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    // The title is split around the brand name: "before" keeps its trailing blank and "after" may
    // be just "!". Without the brand the whole title goes into "before".
    QTest::newRow("english") << "Welcome to OrvexProxy" << true << "Welcome to "
                             << "";
    QTest::newRow("russian") << QString::fromUtf8("Добро пожаловать в OrvexProxy!") << true
                             << QString::fromUtf8("Добро пожаловать в ") << "!";
    QTest::newRow("no brand") << "Welcome" << false << "Welcome"
                              << "";
  }

  void welcomeTitle() {
    QFETCH(QString, title);
    QFETCH(bool, hasBrand);
    QFETCH(QString, before);
    QFETCH(QString, after);
    const QVariantMap parts = LoginController::welcomeTitleParts(title);
    QCOMPARE(parts.value("hasBrand").toBool(), hasBrand);
    QCOMPARE(parts.value("before").toString(), before);
    QCOMPARE(parts.value("after").toString(), after);
  }
};

// The .moc include below is needed because the Q_OBJECT classes are defined in this .cpp; without
// it their meta-object code would be missing at link time.
QTEST_MAIN(LoginControllerTest)
#include "tst_login_controller.moc"

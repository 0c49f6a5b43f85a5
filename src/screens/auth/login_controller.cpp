/*
 * Runs the sign-in screen's actions as coroutines over the auth service. The public entry points
 * funnel into _run, which takes the busy flag, awaits the service and then either reports a
 * failure or moves the screen on to the code phase. A run counter ties a completion to its press,
 * so a cancelled action that finishes late is dropped. Requesting or resending a code also starts
 * a countdown, and the resend control is enabled when that countdown is at zero and no action is
 * busy.
 */
#include "screens/auth/login_controller.h"

#include <QClipboard>
#include <QGuiApplication>

#include <stdexcept>

#include "api/api_exception.h"
#include "auth/auth_service.h"
#include "core/async.h"
#include "core/logging.h"
#include "core/qml_registry.h"
#include "l10n/app_strings.h"
#include "settings/followed_language.h"
#include "settings/settings_service.h"

namespace orvex {

namespace {
const QString kBrand = QStringLiteral("OrvexProxy");
}

LoginController::LoginController(QObject* parent) : LoginController(nullptr, parent) {}

LoginController::LoginController(AuthService* auth, QObject* parent) : QObject(parent), _auth(auth) {
  _resendTimer.setInterval(kResendTickMs);
  _resendTimer.setSingleShot(false);
  connect(&_resendTimer, &QTimer::timeout, this, &LoginController::tickResendCountdown);
}

// A service handed over earlier is kept, so this lookup just fills what is still missing. With no
// published services the controller stays as constructed, and a sign-in press then ends in the
// "unavailable" text.
void LoginController::classBegin() {
  const QmlServices* services = QmlServices::of(this);
  if (!services) return;
  if (!_auth) _auth = services->service<AuthService>();
  if (!_settings) followSettings(services->service<SettingsService>());
}

QString LoginController::primaryLabelKey() const {
  return _codeSent ? QStringLiteral("login.verify") : QStringLiteral("login.sendCode");
}

void LoginController::followSettings(SettingsService* settings) {
  followLanguage(this, _settings, settings, _language, [this] {
    Q_EMIT languageChanged();
    // The resend label is built from the language as well as the seconds, so it changes here even
    // when the countdown stands still.
    Q_EMIT resendLabelChanged();
  });
}

void LoginController::signInWithTelegram() {
  startWithoutWaiting(runTelegram(), QStringLiteral("[LoginScreen] telegram"));
}

void LoginController::submit(const QString& email, const QString& code) {
  startWithoutWaiting(runSubmit(email, code), QStringLiteral("[LoginScreen] submit"));
}

void LoginController::resend(const QString& email) {
  startWithoutWaiting(runResend(email), QStringLiteral("[LoginScreen] resend"));
}

void LoginController::openLegal(const QString& path) {
  if (_busy) return;
  if (path != QLatin1String("/legal/terms") && path != QLatin1String("/legal/privacy")) return;
  Q_EMIT legalRequested(path);
}

QCoro::Task<> LoginController::runTelegram() {
  return _run(Action::telegram, {}, {});
}

// Reads the phase at the moment of the press. The strings are taken by value and moved on into the
// coroutine, which may still need them long after the caller's own are gone.
QCoro::Task<> LoginController::runSubmit(QString email, QString code) {
  return _run(_codeSent ? Action::signInWithCode : Action::requestCode, std::move(email), std::move(code));
}

QCoro::Task<> LoginController::runResend(QString email) {
  // The control is disabled while counting down; a stray press changes nothing either.
  if (!resendEnabled()) return []() -> QCoro::Task<> { co_return; }();
  return _run(Action::resend, std::move(email), {});
}

void LoginController::cancelTelegram() {
  if (!_telegramRun) return;
  ++_runs;  // the waiting action's end is no news any more
  // The counter has already moved on at this point, so even if this call resumes the waiting _run
  // at once, that run sees a different number and returns without emitting failed.
  if (_auth) _auth->cancelTelegramSignIn();
  _endTelegram();
  _setBusy(false);
}

// There is a link to copy just when the last attempt to open it failed. It is kept after copying,
// so a second press works too.
bool LoginController::copyTelegramLink() {
  if (_telegramLink.isEmpty()) return false;
  if (QClipboard* clipboard = QGuiApplication::clipboard()) {
    clipboard->setText(_telegramLink);
    return true;
  }
  return false;
}

// Keeps the link for copying when it did not open; a later successful attempt clears both the link
// and the failure mark. A report that arrives outside a Telegram run is ignored.
void LoginController::_telegramLinkTried(const QString& link, bool opened) {
  if (!_telegramRun) return;
  _telegramLinkFailed = !opened;
  _telegramLink = opened ? QString() : link;
  Q_EMIT telegramChanged();
}

void LoginController::_endTelegram() {
  QObject::disconnect(_linkWatch);
  // Taken before the resets below, because afterwards the three values read as cleared and the
  // signal would not be sent.
  const bool changedAny = _telegramRun || _telegramLinkFailed || !_telegramLink.isEmpty();
  _telegramRun = 0;
  _telegramLinkFailed = false;
  _telegramLink.clear();
  if (changedAny) Q_EMIT telegramChanged();
}

QCoro::Task<> LoginController::_run(Action action, QString email, QString code) {
  // Leaves before the counter is touched, so an ignored press does not make the action under way
  // look outdated.
  if (_busy) co_return;
  // The fallback text is decided by the language at the moment of the press.
  const AppLanguage language = _language;
  // The controller or the service can be destroyed while the coroutine is suspended; these guarded
  // pointers then read null.
  const QPointer<LoginController> self(this);
  const QPointer<AuthService> auth = _auth;
  // For example, a Telegram sign-in is run 1, a cancel raises the counter to 2 and the next press
  // becomes run 3. When run 1 finally ends, 1 differs from 3 and its result is discarded.
  const quint64 run = ++_runs;
  _setBusy(true);
  if (action == Action::telegram) {
    _telegramRun = run;
    if (auth) _linkWatch = connect(auth, &AuthService::telegramLinkTried, this, &LoginController::_telegramLinkTried);
    Q_EMIT telegramChanged();
  }

  std::exception_ptr failure;
  try {
    // Thrown inside the try, so a missing service takes the same path to the failed signal as an
    // error from the service itself.
    if (!auth) throw std::logic_error("no auth service");
    switch (action) {
      case Action::telegram: co_await auth->signInWithTelegram(); break;
      case Action::requestCode:
      case Action::resend: co_await auth->requestEmailCode(email.trimmed()); break;
      case Action::signInWithCode: co_await auth->signInWithEmailCode(email.trimmed(), code.trimmed()); break;
    }
  } catch (...) {
    failure = std::current_exception();
  }

  // Must come before members are used again: self is tested first because _runs can be read only
  // while the controller exists.
  if (!self || run != _runs) co_return;
  if (action == Action::telegram) _endTelegram();
  if (failure) {
    Q_EMIT failed(failureText(failure, language));
  } else if (action == Action::requestCode) {
    if (!_codeSent) {
      _codeSent = true;
      Q_EMIT codeSentChanged();
    }
    _startResendCooldown();
  } else if (action == Action::resend) {
    _startResendCooldown();
  }
  // Busy drops last. After a code was sent the countdown already stands at 60, so resend stays
  // disabled throughout and does not flicker on in between.
  _setBusy(false);
}

void LoginController::_startResendCooldown() {
  _resendTimer.stop();
  _setResendSeconds(kResendCooldownSeconds);
  _resendTimer.start();
}

// Goes from 60 to 59 and so on; at 1 the next value is 0, which stops the timer and enables resend
// if nothing is busy. An extra call at 0 stays at 0.
void LoginController::tickResendCountdown() {
  const int next = _resendSeconds - 1;
  if (next <= 0) {
    _resendTimer.stop();
    _setResendSeconds(0);
  } else {
    _setResendSeconds(next);
  }
}

void LoginController::_setBusy(bool value) {
  if (_busy == value) return;
  // resendEnabled is derived from the busy flag and the seconds, so its old value has to be read
  // before the field changes to tell whether its own signal is due.
  const bool wasEnabled = resendEnabled();
  _busy = value;
  Q_EMIT busyChanged();
  if (wasEnabled != resendEnabled()) Q_EMIT resendEnabledChanged();
}

void LoginController::_setResendSeconds(int value) {
  if (_resendSeconds == value) return;
  const bool wasEnabled = resendEnabled();
  _resendSeconds = value;
  // A step from 60 to 59 sends the first two signals; the step from 1 to 0 on an idle screen sends
  // the third as well.
  Q_EMIT resendSecondsChanged();
  Q_EMIT resendLabelChanged();
  if (wasEnabled != resendEnabled()) Q_EMIT resendEnabledChanged();
}

QString LoginController::resendLabelFor(AppLanguage language, int seconds) {
  const AppStrings strings(language);
  if (seconds <= 0) return strings[QStringLiteral("login.resend")];
  return strings[QStringLiteral("login.resendIn")] + QLatin1Char(' ') + QString::number(seconds) + QStringLiteral(" s");
}

// Rethrows the stored exception to sort it by type. A null failure, or an ApiException with an
// empty message, falls through to the "unavailable" text without a log line; other exceptions are
// logged first, since their own text is not shown to the user.
QString LoginController::failureText(std::exception_ptr failure, AppLanguage language) {
  try {
    if (failure) std::rethrow_exception(failure);
  } catch (const SessionNotStoredError&) {
    return AppStrings(language)[QStringLiteral("login.sessionNotStored")];
  } catch (const ApiException& e) {
    if (!e.message().isEmpty()) return e.message();
  } catch (const std::exception& e) {
    qCWarning(lcAuth).noquote() << "[LoginScreen] sign-in action failed:" << e.what();
  } catch (...) {
    qCWarning(lcAuth).noquote() << "[LoginScreen] sign-in action failed with an unknown error";
  }
  return AppStrings(language)[QStringLiteral("login.unavailable")];
}

// Splits at the first, case-sensitive match. The brand has 10 characters, so when it starts at
// index 3, before gets the first 3 characters and after starts at index 13.
QVariantMap LoginController::welcomeTitleParts(const QString& title) {
  const qsizetype at = title.indexOf(kBrand);
  if (at < 0) {
    return {
        {QStringLiteral("hasBrand"), false}, {QStringLiteral("before"), title}, {QStringLiteral("after"), QString()}};
  }
  return {{QStringLiteral("hasBrand"), true},
          {QStringLiteral("before"), title.left(at)},
          {QStringLiteral("after"), title.mid(at + kBrand.size())}};
}

}  // namespace orvex

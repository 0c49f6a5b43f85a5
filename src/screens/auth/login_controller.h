#pragma once

#include <QtQml/qqmlparserstatus.h>
#include <QtQml/qqmlregistration.h>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVariantMap>

#include <exception>

#include "l10n/app_language.h"

namespace orvex {

class AuthService;
class SettingsService;

// The login screen's state: the two phases, the busy guard around every sign-in action and the
// resend countdown. It lives exactly as long as the screen, so a completion or a tick that arrives
// after the screen was left finds nothing to change.
class LoginController : public QObject, public QQmlParserStatus {
  Q_OBJECT
  Q_INTERFACES(QQmlParserStatus)
  QML_ELEMENT
  Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
  Q_PROPERTY(bool codeSent READ codeSent NOTIFY codeSentChanged)
  Q_PROPERTY(int resendSeconds READ resendSeconds NOTIFY resendSecondsChanged)
  Q_PROPERTY(bool resendEnabled READ resendEnabled NOTIFY resendEnabledChanged)
  Q_PROPERTY(QString resendLabel READ resendLabel NOTIFY resendLabelChanged)
  Q_PROPERTY(QString primaryLabelKey READ primaryLabelKey NOTIFY codeSentChanged)
  // A Telegram sign-in runs (its button shows the busy state; the e-mail path waits for it).
  Q_PROPERTY(bool telegramWaiting READ telegramWaiting NOTIFY telegramChanged)
  // The system did not open the login link: the screen says so, with the link to copy when
  // there is one fit to hand out.
  Q_PROPERTY(bool telegramLinkFailed READ telegramLinkFailed NOTIFY telegramChanged)
  Q_PROPERTY(QString telegramLink READ telegramLink NOTIFY telegramChanged)
  // The interface language's code ("en", "ru"), the settings' own.
  Q_PROPERTY(QString language READ language NOTIFY languageChanged)

 public:
  static constexpr int kResendCooldownSeconds = 60;
  static constexpr int kResendTickMs = 1000;

  // Made by QML: uses the auth service published to its engine, if any.
  explicit LoginController(QObject* parent = nullptr);
  LoginController(AuthService* auth, QObject* parent = nullptr);

  void classBegin() override;
  void componentComplete() override {}

  void setAuthService(AuthService* auth) { _auth = auth; }

  bool busy() const { return _busy; }
  bool codeSent() const { return _codeSent; }
  int resendSeconds() const { return _resendSeconds; }
  bool resendEnabled() const { return !_busy && _resendSeconds == 0; }
  QString resendLabel() const { return resendLabelFor(_language, _resendSeconds); }
  QString primaryLabelKey() const;
  QString language() const { return appLanguageCode(_language); }
  bool telegramWaiting() const { return _telegramRun != 0; }
  bool telegramLinkFailed() const { return _telegramLinkFailed; }
  const QString& telegramLink() const { return _telegramLink; }
  // The settings' language, read now and whenever the settings change.
  void followSettings(SettingsService* settings);

  // The operations behind the three controls. Each returns at once; a press while an action runs
  // is ignored. Outcomes: `failed` with the text for the snack bar; `codeSent` turning true.
  Q_INVOKABLE void signInWithTelegram();
  // The primary button: asks for a code in the address phase, verifies it in the code phase.
  Q_INVOKABLE void submit(const QString& email, const QString& code);
  Q_INVOKABLE void resend(const QString& email);
  // Emits legalRequested(path) for "/legal/terms" or "/legal/privacy" unless an action runs.
  Q_INVOKABLE void openLegal(const QString& path);
  // Calls off the Telegram sign-in that waits: the screen is usable again at once, with no
  // message. Nothing happens when none waits.
  Q_INVOKABLE void cancelTelegram();
  // Puts the login link on the system clipboard; true when there was one.
  Q_INVOKABLE bool copyTelegramLink();

  // The same actions as tasks, finished when the action and its bookkeeping are; for tests and for
  // callers that want to wait.
  QCoro::Task<> runTelegram();
  QCoro::Task<> runSubmit(QString email, QString code);
  QCoro::Task<> runResend(QString email);

  // One second of the countdown; the resend timer calls it.
  void tickResendCountdown();
  const QTimer& resendTimer() const { return _resendTimer; }

  // "Resend code" at 0 seconds, otherwise "Resend in 42 s" in `language`.
  static QString resendLabelFor(AppLanguage language, int seconds);
  // The snack-bar text for a failed action: an ApiException's own message when it has one,
  // otherwise the "not available" text of `language`.
  static QString failureText(std::exception_ptr failure, AppLanguage language);
  // The welcome title split around the brand: {hasBrand, before, after}; without the brand,
  // before holds the whole text.
  Q_INVOKABLE static QVariantMap welcomeTitleParts(const QString& title);

 Q_SIGNALS:
  void busyChanged();
  void codeSentChanged();
  void resendSecondsChanged();
  void resendEnabledChanged();
  void resendLabelChanged();
  void languageChanged();
  void failed(const QString& message);
  void legalRequested(const QString& path);
  void telegramChanged();

 private:
  enum class Action { telegram, requestCode, signInWithCode, resend };
  QCoro::Task<> _run(Action action, QString email, QString code);
  QCoro::Task<> _perform(AuthService* auth, Action action, const QString& email, const QString& code);
  void _startResendCooldown();
  void _setBusy(bool value);
  void _setResendSeconds(int value);
  void _telegramLinkTried(const QString& link, bool opened);
  void _endTelegram();

  QPointer<AuthService> _auth;
  QPointer<SettingsService> _settings;
  AppLanguage _language = AppLanguage::en;
  bool _busy = false;
  bool _codeSent = false;
  int _resendSeconds = 0;
  QTimer _resendTimer;
  // Counts actions, so that one that ends after a cancel changes nothing.
  quint64 _runs = 0;
  // The run of the Telegram sign-in under way, or 0.
  quint64 _telegramRun = 0;
  bool _telegramLinkFailed = false;
  QString _telegramLink;
  QMetaObject::Connection _linkWatch;
};

}  // namespace orvex

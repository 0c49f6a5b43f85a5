#pragma once

#include <QtQml/qqmlparserstatus.h>
#include <QtQml/qqmlregistration.h>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

#include "l10n/app_language.h"

namespace orvex {

class ApiClient;
class AuthService;
class SettingsService;

// The profile's account operations each talk through a client of their own, made by the factory
// provided to the engine and closed when the operation ends. The same type as ApiClientFactory
// (api/api_client.h).
using AccountClientFactory = std::function<std::unique_ptr<ApiClient>()>;

// Resetting the devices, deleting the account and signing out, for the profile and settings
// screens. One action at a time; a press while one runs is ignored. Outcomes: `notice` with a
// text for the snack bar, `signedOut` once the session is gone (the screen then goes to "/login");
// `savedSessionKept` when it ended only in memory because the store would not remove it.
class AccountActions : public QObject, public QQmlParserStatus {
  Q_OBJECT
  Q_INTERFACES(QQmlParserStatus)
  QML_ELEMENT
  Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
  // The interface language's code, the settings' own.
  Q_PROPERTY(QString language READ language NOTIFY languageChanged)

 public:
  // Made by QML: uses the auth service published to its engine.
  explicit AccountActions(QObject* parent = nullptr);
  AccountActions(AuthService* auth, AccountClientFactory clients = {}, QObject* parent = nullptr);

  void classBegin() override;
  void componentComplete() override {}

  bool busy() const { return _busy; }
  QString language() const { return appLanguageCode(_language); }
  // The settings' language, read now and whenever the settings change.
  void followSettings(SettingsService* settings);

  // Each runs after the user confirmed; returns at once.
  Q_INVOKABLE void resetDevices();
  Q_INVOKABLE void deleteAccount();
  Q_INVOKABLE void signOut();

  QCoro::Task<> runResetDevices();
  QCoro::Task<> runDeleteAccount();
  QCoro::Task<> runSignOut();

 Q_SIGNALS:
  void busyChanged();
  void languageChanged();
  void notice(const QString& text);
  void signedOut(bool savedSessionKept);

 private:
  bool _begin();
  void _setBusy(bool value);

  QPointer<AuthService> _auth;
  AccountClientFactory _clients;
  QPointer<SettingsService> _settings;
  AppLanguage _language = AppLanguage::en;
  bool _busy = false;
};

// The e-mail linking dialog's state: the address phase, then the code phase; the error line
// under the field; a busy guard. `linked` fires with the address when the backend accepted the
// code; `profileRefreshed` when the account summary was read again afterwards.
class EmailLinkController : public QObject, public QQmlParserStatus {
  Q_OBJECT
  Q_INTERFACES(QQmlParserStatus)
  QML_ELEMENT
  Q_PROPERTY(bool codeSent READ codeSent NOTIFY changed)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)
  Q_PROPERTY(QString error READ error NOTIFY changed)
  Q_PROPERTY(QString language READ language NOTIFY languageChanged)

 public:
  explicit EmailLinkController(QObject* parent = nullptr);
  EmailLinkController(AuthService* auth, AccountClientFactory clients = {}, QObject* parent = nullptr);

  void classBegin() override;
  void componentComplete() override {}

  bool codeSent() const { return _codeSent; }
  bool busy() const { return _busy; }
  QString error() const { return _error; }
  QString language() const { return appLanguageCode(_language); }
  // The settings' language, read now and whenever the settings change.
  void followSettings(SettingsService* settings);

  // Back to the address phase with nothing typed; the dialog calls it as it opens.
  Q_INVOKABLE void restart();
  // An edit of either field removes the error line.
  Q_INVOKABLE void clearError();
  // Requests a code for `email` in the address phase; verifies `code` for the address given then
  // in the code phase. Ignored while busy.
  Q_INVOKABLE void submit(const QString& email, const QString& code);
  QCoro::Task<> runSubmit(QString email, QString code);

 Q_SIGNALS:
  void changed();
  void languageChanged();
  void linked(const QString& address);
  void profileRefreshed();

 private:
  void _set(bool busy, const QString& error);

  QPointer<AuthService> _auth;
  AccountClientFactory _clients;
  QPointer<SettingsService> _settings;
  AppLanguage _language = AppLanguage::en;
  bool _codeSent = false;
  bool _busy = false;
  QString _error;
  QString _address;
};

}  // namespace orvex

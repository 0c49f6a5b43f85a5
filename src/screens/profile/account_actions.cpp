/*
 * Runs the account operations of the profile screen as coroutines: resetting devices, deleting the
 * account, signing out and linking an email address in two steps. Each call to the API gets a
 * client of its own, closed when the call ends, and failures become texts for the user instead of
 * exceptions. A busy flag lets one operation per object run at a time. The object may be destroyed
 * while an operation waits, so each coroutine holds a QPointer to it and tests that before
 * touching members again; results reach QML as signals.
 */
#include "screens/profile/account_actions.h"

#include "api/api_client.h"
#include "api/api_exception.h"
#include "api/credential_stores.h"
#include "auth/auth_service.h"
#include "auth/real_auth_service.h"
#include "core/async.h"
#include "core/logging.h"
#include "core/qml_registry.h"
#include "l10n/app_strings.h"
#include "screens/profile/profile_logic.h"
#include "settings/followed_language.h"
#include "settings/settings_service.h"

namespace orvex {

namespace {

// Without the root's factory (QML of a test) there is no store to read a session from: the
// operation fails as it would with the secure store unavailable.
QCoro::Task<std::optional<QString>> readStoredToken() {
  TokenStore store(nullptr, nullptr);
  co_return co_await store.read();
}

std::unique_ptr<ApiClient> configuredClient() {
  return std::make_unique<ApiClient>(&readStoredToken);
}

// Closes the operation's client however the operation ends.
struct ClosingClient {
  // An empty factory falls back to the client that reads its token through readStoredToken.
  explicit ClosingClient(const AccountClientFactory& clients) : client(clients ? clients() : configuredClient()) {}
  std::unique_ptr<ApiClient> client;
  // The body runs before the members are destroyed, so the client is closed first and freed
  // afterwards.
  ~ClosingClient() {
    if (client) client->close();
  }
};

QString text(AppLanguage language, const char* key) {
  return appStringsText(language, QString::fromLatin1(key));
}

QString failureText(const std::exception& failure) {
  return QString::fromUtf8(failure.what());
}

// One account call on a client of its own: the failure's text, or nothing when it went through.
QCoro::Task<std::optional<QString>> callAccount(AccountClientFactory clients, QCoro::Task<> (ApiClient::*call)()) {
  try {
    ClosingClient api(clients);
    co_await (api.client.get()->*call)();
  } catch (const ApiException& e) {
    co_return e.message();
  } catch (const std::exception& e) {
    co_return failureText(e);
  }
  co_return std::nullopt;
}

// A refresh after an action that went through: a failure to read the profile again (the
// credential store refusing, say) must not undo the action's outcome.
QCoro::Task<> refreshAfter(QPointer<AuthService> auth, const char* tag) {
  if (!auth) co_return;
  try {
    co_await auth->refreshProfile();
  } catch (const std::exception& e) {
    qCInfo(lcAuth).noquote() << tag << "profile refresh failed:" << failureText(e);
  }
}

}  // namespace

AccountActions::AccountActions(QObject* parent) : AccountActions(nullptr, {}, parent) {}

AccountActions::AccountActions(AuthService* auth, AccountClientFactory clients, QObject* parent)
    : QObject(parent), _auth(auth), _clients(std::move(clients)) {}

void AccountActions::classBegin() {
  // Fills in just what the constructor left empty, so an auth service or factory passed in
  // directly wins over the engine's.
  const QmlServices* services = QmlServices::of(this);
  if (!services) return;
  if (!_auth) _auth = services->service<AuthService>();
  if (const AccountClientFactory* clients = services->value<AccountClientFactory>(); clients && !_clients)
    _clients = *clients;
  if (!_settings) followSettings(services->service<SettingsService>());
}

void AccountActions::followSettings(SettingsService* settings) {
  followLanguage(this, _settings, settings, _language, [this] { Q_EMIT languageChanged(); });
}

void AccountActions::_setBusy(bool value) {
  if (_busy == value) return;
  _busy = value;
  Q_EMIT busyChanged();
}

// Claims the object for one operation. There is no co_await between the test and the set, so a
// second call finds _busy true and ends without a signal. Each path that still has the object must
// call _setBusy(false) after a successful claim.
bool AccountActions::_begin() {
  if (_busy || !_auth) return false;
  _setBusy(true);
  return true;
}

// The three plain functions start their coroutine and return at once; the outcome arrives through
// notice or signedOut.
void AccountActions::resetDevices() {
  startWithoutWaiting(runResetDevices(), QStringLiteral("[resetDevices]"));
}
void AccountActions::deleteAccount() {
  startWithoutWaiting(runDeleteAccount(), QStringLiteral("[deleteAccount]"));
}
void AccountActions::signOut() {
  startWithoutWaiting(runSignOut(), QStringLiteral("[signOut]"));
}

QCoro::Task<> AccountActions::runResetDevices() {
  if (!_begin()) co_return;
  QPointer<AccountActions> self(this);
  // A local copy, because _auth can't be read once this object is gone.
  QPointer<AuthService> auth = _auth;
  const std::optional<QString> failure = co_await callAccount(_clients, &ApiClient::resetDevices);
  // Still busy during the refresh, so no other action can start until the profile was read again
  // or that reading failed.
  if (!failure) co_await refreshAfter(auth, "[resetDevices]");
  if (!self) co_return;
  _setBusy(false);
  // The language is looked up after the wait, so a switch made meanwhile applies to the text.
  Q_EMIT notice(failure ? *failure : text(_language, "profile.devices.reset.done"));
}

QCoro::Task<> AccountActions::runDeleteAccount() {
  if (!_begin()) co_return;
  QPointer<AccountActions> self(this);
  QPointer<AuthService> auth = _auth;
  const std::optional<QString> failure = co_await callAccount(_clients, &ApiClient::deleteAccount);
  if (failure) {
    // The account is still there: the user stays signed in, on this screen.
    if (!self) co_return;
    _setBusy(false);
    Q_EMIT notice(*failure);
    co_return;
  }
  qCInfo(lcAuth).noquote() << "[deleteAccount] account deleted; signing out";
  // From here to the test of self just locals are used: once the account is deleted, the sign-out
  // goes ahead even if the screen was closed during the call.
  std::optional<QString> signOutFailure;
  try {
    if (auth) co_await auth->signOut();
  } catch (const std::exception& e) {
    signOutFailure = failureText(e);
  }
  if (signOutFailure) {
    // The account is gone, so the session is of no use: it ends here even though the store kept
    // it, and the user is told that it is still saved.
    qCWarning(lcAuth).noquote() << "[deleteAccount] saved session not removed:" << *signOutFailure;
    // The cast gives null for a destroyed service or another implementation, and the step is then
    // skipped.
    if (auto* real = qobject_cast<RealAuthService*>(auth.data())) real->forgetSessionInMemory();
  }
  if (!self) co_return;
  _setBusy(false);
  // True means the saved session could not be removed from the store.
  Q_EMIT signedOut(signOutFailure.has_value());
}

QCoro::Task<> AccountActions::runSignOut() {
  if (!_begin()) co_return;
  QPointer<AccountActions> self(this);
  QPointer<AuthService> auth = _auth;
  try {
    if (auth) co_await auth->signOut();
  } catch (const std::exception& e) {
    if (!self) co_return;
    _setBusy(false);
    // Unlike after a deletion, a failed sign-out emits no signedOut: the account still exists and
    // the user can try again.
    Q_EMIT notice(failureText(e));
    co_return;
  }
  if (!self) co_return;
  _setBusy(false);
  Q_EMIT signedOut(false);
}

EmailLinkController::EmailLinkController(QObject* parent) : EmailLinkController(nullptr, {}, parent) {}

EmailLinkController::EmailLinkController(AuthService* auth, AccountClientFactory clients, QObject* parent)
    : QObject(parent), _auth(auth), _clients(std::move(clients)) {}

void EmailLinkController::classBegin() {
  const QmlServices* services = QmlServices::of(this);
  if (!services) return;
  if (!_auth) _auth = services->service<AuthService>();
  if (const AccountClientFactory* clients = services->value<AccountClientFactory>(); clients && !_clients)
    _clients = *clients;
  if (!_settings) followSettings(services->service<SettingsService>());
}

void EmailLinkController::followSettings(SettingsService* settings) {
  followLanguage(this, _settings, settings, _language, [this] { Q_EMIT languageChanged(); });
}

// Busy state and error share one signal, sent when at least one of them differs.
void EmailLinkController::_set(bool busy, const QString& error) {
  if (busy == _busy && error == _error) return;
  _busy = busy;
  _error = error;
  Q_EMIT changed();
}

void EmailLinkController::restart() {
  // A running submit writes the address and the phase when it ends, so a restart during it is
  // refused.
  if (_busy) return;
  _codeSent = false;
  _address.clear();
  _error.clear();
  Q_EMIT changed();
}

void EmailLinkController::clearError() {
  _set(_busy, QString());
}

void EmailLinkController::submit(const QString& email, const QString& code) {
  startWithoutWaiting(runSubmit(email, code), QStringLiteral("[linkEmail]"));
}

// The strings are taken by value because the coroutine can outlive the references submit was
// given.
QCoro::Task<> EmailLinkController::runSubmit(QString email, QString code) {
  if (_busy) co_return;
  _set(true, QString());
  QPointer<EmailLinkController> self(this);
  // _codeSent is the phase: false asks for a code, true checks one. In the second phase the email
  // argument is ignored.
  const bool verifying = _codeSent;
  // The address of the code phase is the one the code was sent for.
  const QString address = verifying ? _address : email.trimmed();
  std::optional<QString> failure;
  try {
    ClosingClient api(_clients);
    if (verifying)
      co_await api.client->verifyEmailLinkCode(address, code.trimmed());
    else
      co_await api.client->requestEmailLinkCode(address);
  } catch (const ApiException& e) {
    failure = profile::emailLinkErrorText(e, AppStrings(_language));
  } catch (const std::exception& e) {
    failure = failureText(e);
  }
  if (!self) co_return;
  if (failure) {
    // Phase and address stay as they were, so after a wrong code the user can enter another for
    // the same address.
    _set(false, *failure);
    co_return;
  }
  if (!verifying) {
    // Both are stored before _set, whose single changed signal then shows the code phase complete
    // with its address.
    _address = address;
    _codeSent = true;
    _set(false, QString());
    co_return;
  }
  // The link has succeeded, so this is reported before the slower profile refresh.
  _set(false, QString());
  Q_EMIT linked(address);
  co_await refreshAfter(_auth, "[linkEmail]");
  // Sent after a failed refresh as well, since refreshAfter logs the failure instead of throwing.
  if (self) Q_EMIT profileRefreshed();
}

}  // namespace orvex

/*
 * Carries a session from sign-in to sign-out. Both sign-in methods obtain a token, write it to the
 * store and then load the profile; only _loadProfile() sets the status to signedIn. Other calls
 * can run during each wait, so two counters mark outdated work: _telegramAttempt for a sign-in
 * that was cancelled, _sessionEpoch for a profile requested before the session ended. Code that
 * waits takes a copy first and compares it afterwards.
 */
#include "auth/real_auth_service.h"

#include <QCoroTimer>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QUrl>

#include "api/api_client.h"
#include "api/credential_stores.h"
#include "api/json_readers.h"
#include "core/logging.h"
#include "platform/secure_store.h"

namespace orvex {

namespace {

// Accepts the name localhost in any case or a literal loopback address. Nothing is resolved, so
// another name that points to this machine is refused.
bool isLoopbackHost(const QString& host) {
  if (host.compare(QString::fromUtf8("localhost"), Qt::CaseInsensitive) == 0) return true;
  QHostAddress address;
  return address.setAddress(host) && address.isLoopback();
}

}  // namespace

bool isOpenableLoginLink(const QString& link) {
  // Strict mode rejects a malformed link, where the default mode would try to repair it.
  const QUrl url(link, QUrl::StrictMode);
  if (!url.isValid()) return false;
  const QString scheme = url.scheme().toLower();
  if (scheme == u"tg") return true;
  if (scheme == u"https") return !url.host().isEmpty();
  // Plain http is allowed only towards this machine; https needs a host, and tg links pass on
  // their scheme alone.
  if (scheme == u"http") return isLoopbackHost(url.host());
  return false;
}

RealAuthService::RealAuthService(ApiClient& api, UrlOpener openUrl, TokenStore& tokenStore, QObject* parent)
    : AuthService(parent), _api(api), _openUrl(std::move(openUrl)), _tokenStore(tokenStore) {}

QCoro::Task<> RealAuthService::restoreSession() {
  std::optional<QString> token;
  try {
    token = co_await _tokenStore.read();
  } catch (const std::exception& e) {
    // A locked or missing credential store must not keep the client on the splash screen.
    qCWarning(lcAuth).noquote() << "[AuthService] stored session unreadable, treating as signed out:" << e.what();
  }
  if (!token) {
    _setSignedOut();
    co_return;
  }
  // Carries the status code out of the handler, because C++ does not allow co_await inside a catch
  // block. It stays empty when the failure has no code.
  std::optional<int> rejectedWith;
  try {
    co_await _loadProfile();
    co_return;
  } catch (const ApiException& e) {
    qCInfo(lcAuth).noquote() << "[AuthService] restore failed:" << e.message();
    rejectedWith = e.statusCode();
  } catch (const std::exception& e) {
    // The request reads the token again; a store that fails there is treated as on the first
    // read, or the splash screen would stay up for good. The token stays for the next start.
    qCWarning(lcAuth).noquote() << "[AuthService] stored session unreadable, treating as signed out:" << e.what();
  }
  // Only a token the backend refused is deleted. After a 500 or a lost connection the user is
  // shown as signed out, but the token stays and the next start tries it again.
  if (rejectedWith == 401 || rejectedWith == 403) {
    try {
      co_await _tokenStore.clear();
    } catch (const std::exception& clearError) {
      qCWarning(lcAuth).noquote() << "[AuthService] could not remove the rejected session:" << clearError.what();
    }
  }
  _setSignedOut();
}

QCoro::Task<> RealAuthService::signInWithTelegram() {
  if (_signingIn) co_return;
  // Suppose this attempt is 1. A cancel raises the counter to 2 and a new sign-in takes 3; when
  // attempt 1 wakes up it compares 1 with 3 and leaves the flags of attempt 3 alone.
  const quint64 attempt = ++_telegramAttempt;
  _telegramWaiting = true;
  _setSigningIn(true);
  // A cancelled attempt has already given `signingIn` back, maybe to a sign-in begun since.
  const auto stillOurs = [this, attempt] { return attempt == _telegramAttempt; };
  try {
    co_await _telegramFlow(attempt);
  } catch (const ApiException&) {
    // Once cancelled, even a genuine backend error is reported as the cancellation, and the status
    // is not touched.
    if (!stillOurs()) throw TelegramSignInCancelled();
    _telegramWaiting = false;
    _setSignedOut();
    _setSigningIn(false);
    throw;
  } catch (...) {
    if (stillOurs()) {
      _telegramWaiting = false;
      _setSigningIn(false);
    }
    throw;
  }
  _telegramWaiting = false;
  _setSigningIn(false);
}

void RealAuthService::cancelTelegramSignIn() {
  if (!_telegramWaiting) return;
  qCInfo(lcAuth).noquote() << "[AuthService] Telegram sign-in cancelled while it waited for the approval";
  // The counter and the flag change before _setSigningIn() emits, since a listener may begin a new
  // sign-in straight from that signal. The waiting coroutine is not interrupted; it notices at its
  // next check.
  ++_telegramAttempt;
  _telegramWaiting = false;
  _setSigningIn(false);
}

void RealAuthService::_throwIfCancelled(quint64 attempt) const {
  if (attempt != _telegramAttempt) throw TelegramSignInCancelled();
}

QCoro::Task<> RealAuthService::_telegramFlow(quint64 attempt) {
  const TelegramSession session = co_await _api.createTelegramSession();
  _throwIfCancelled(attempt);
  Q_EMIT changed();
  QString offered;
  bool opened = false;
  if (!session.deepLink.isEmpty()) {
    if (isOpenableLoginLink(session.deepLink)) {
      // Stays empty for a link that failed the check, so listeners are never handed one that was
      // refused.
      offered = session.deepLink;
      opened = co_await _tryOpen(session.deepLink);
      _throwIfCancelled(attempt);
    } else {
      qCWarning(lcAuth).noquote() << "[AuthService] login link not opened: scheme or host not allowed";
    }
  }
  if (!opened) qCInfo(lcAuth).noquote() << "[AuthService] the system did not open the login link";
  // Polling goes on even if nothing was opened, because the user can still open the offered link
  // by hand.
  Q_EMIT telegramLinkTried(offered, opened);
  // The lifetime is counted from here, after the attempt to open the link.
  const QDeadlineTimer deadline(std::chrono::duration_cast<std::chrono::milliseconds>(session.expiresIn));
  TelegramSessionPoll poll;
  for (;;) {
    // Tested before each poll, so a zero or negative lifetime ends the sign-in without a single
    // request.
    if (deadline.hasExpired() || session.expiresIn.count() <= 0)
      throw ApiException(QString::fromUtf8("The Telegram login timed out. Please try again."));
    poll = co_await _api.pollTelegramSession(session.token);
    _throwIfCancelled(attempt);
    if (poll.status == TelegramSessionStatus::approved) break;
    if (poll.status == TelegramSessionStatus::expired)
      throw ApiException(QString::fromUtf8("The Telegram login link has expired. Please try again."));
    co_await QCoro::sleepFor(_pollInterval);
    _throwIfCancelled(attempt);
  }
  // Checked before anything is written, so an empty token never reaches the store.
  if (!poll.accessToken || poll.accessToken->isEmpty())
    throw ApiException(QString::fromUtf8("Telegram approved the login but no session token was returned."));
  // Approved: from here on the sign-in completes, as an e-mail one does once verified.
  _telegramWaiting = false;
  co_await _completeSignIn(*poll.accessToken);
}

// Leaves the status and signingIn as they are; success shows only in the task finishing.
QCoro::Task<> RealAuthService::requestEmailCode(QString email) {
  try {
    co_await _api.requestEmailCode(email);
  } catch (const ApiException&) {
    Q_EMIT changed();
    throw;
  }
}

QCoro::Task<> RealAuthService::signInWithEmailCode(QString email, QString code) {
  if (_signingIn) co_return;
  _setSigningIn(true);
  try {
    const QString token = co_await _api.verifyEmailCode(email, code);
    co_await _completeSignIn(token);
  } catch (const ApiException&) {
    // This also covers SessionNotStoredError, which is an ApiException. Errors of other kinds
    // release signingIn but leave the status as it was.
    _setSignedOut();
    _setSigningIn(false);
    throw;
  } catch (...) {
    _setSigningIn(false);
    throw;
  }
  _setSigningIn(false);
}

QCoro::Task<> RealAuthService::_completeSignIn(QString token) {
  try {
    // The token has to be stored first, because the profile request reads it from the store.
    co_await _tokenStore.write(token);
  } catch (const SecureStoreError& e) {
    qCWarning(lcAuth).noquote() << "[AuthService] session could not be stored:" << e.what();
    throw SessionNotStoredError();
  }
  co_await _loadProfile();
}

QCoro::Task<> RealAuthService::_loadProfile() {
  // Copied before the request goes out: if it is 4 here and a sign-out raises it to 5, the answer
  // is dropped.
  const quint64 session = _sessionEpoch;
  const AppProfile profile = co_await _api.fetchProfile();
  if (session != _sessionEpoch) {
    // Signed out while the profile was on its way: it must not sign the user back in.
    qCInfo(lcAuth).noquote() << "[AuthService] profile dropped: the session ended while it loaded";
    co_return;
  }
  // User and status are both set before the one signal, so listeners never see signedIn without a
  // user.
  _currentUser = wire::toUser(profile);
  _status = AuthStatus::signedIn;
  Q_EMIT changed();
}

QCoro::Task<> RealAuthService::refreshProfile() {
  co_await _refreshQuietly();
}

QCoro::Task<> RealAuthService::_refreshQuietly() {
  try {
    // On a backend failure the previous user and status stay. Exceptions of other kinds pass
    // through to the caller.
    co_await _loadProfile();
  } catch (const ApiException& e) {
    qCInfo(lcAuth).noquote() << "[AuthService] profile refresh failed:" << e.message();
    Q_EMIT changed();
  }
}

QCoro::Task<> RealAuthService::signOut() {
  // Raised twice on purpose. From 4, the first step to 5 outdates loads already under way; a load
  // begun while the store is being cleared copies 5 and is outdated by the step to 6. If clear()
  // throws, status and user stay unchanged and the caller gets the error.
  ++_sessionEpoch;
  co_await _tokenStore.clear();
  ++_sessionEpoch;
  _status = AuthStatus::signedOut;
  _currentUser.reset();
  Q_EMIT changed();
  Q_EMIT signedOutByUser();
}

// Unlike signOut(), this keeps the stored token and does not emit signedOutByUser.
void RealAuthService::forgetSessionInMemory() {
  // A restore or refresh still under way must not bring the session back.
  ++_sessionEpoch;
  _setSignedOut();
}

// Does not raise _sessionEpoch, so a caller that ends a live session must do that first, or a
// pending profile load could sign the user in again.
void RealAuthService::_setSignedOut() {
  _status = AuthStatus::signedOut;
  _currentUser.reset();
  Q_EMIT changed();
}

void RealAuthService::_setSigningIn(bool value) {
  _signingIn = value;
  Q_EMIT changed();
}

// The text is taken by value so that it lives as long as the coroutine. A missing opener or any
// exception counts as not opened, which lets the sign-in continue.
QCoro::Task<bool> RealAuthService::_tryOpen(QString url) {
  if (!_openUrl) co_return false;
  try {
    // The system's answer counts: a link nobody handles was not opened.
    co_return co_await _openUrl(url);
  } catch (...) {
    co_return false;
  }
}

}  // namespace orvex

#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

#include "auth/auth_service.h"

namespace orvex {

class ApiClient;
class TokenStore;

// Opens a URL text with the system's handler and completes when the handler has answered.
using UrlOpener = std::function<QCoro::Task<bool>(QString)>;

// True for the login links we are willing to hand to the system: https and tg links, and plain
// http only to this machine (the stand-in backend).
bool isOpenableLoginLink(const QString& link);

// The session life cycle over the real backend.
class RealAuthService final : public AuthService {
  Q_OBJECT

 public:
  static constexpr std::chrono::seconds pollInterval{2};

  RealAuthService(ApiClient& api, UrlOpener openUrl, TokenStore& tokenStore, QObject* parent = nullptr);

  AuthStatus status() const override { return _status; }
  bool signingIn() const override { return _signingIn; }
  const std::optional<AppUser>& currentUser() const override { return _currentUser; }

  QCoro::Task<> restoreSession() override;
  QCoro::Task<> signInWithTelegram() override;
  QCoro::Task<> requestEmailCode(QString email) override;
  QCoro::Task<> signInWithEmailCode(QString email, QString code) override;
  QCoro::Task<> refreshProfile() override;
  QCoro::Task<> signOut() override;
  void cancelTelegramSignIn() override;
  // Ends the session for this run only, leaving the stored one as it is: for when the store
  // would not remove a session that can no longer be used.
  void forgetSessionInMemory();

  // Tests shorten the wait between polls; the application keeps pollInterval.
  void setPollIntervalForTesting(std::chrono::milliseconds interval) { _pollInterval = interval; }

 private:
  QCoro::Task<> _telegramFlow(quint64 attempt);
  // Raises TelegramSignInCancelled once `attempt` is no longer the Telegram sign-in under way.
  void _throwIfCancelled(quint64 attempt) const;
  QCoro::Task<> _completeSignIn(QString token);
  QCoro::Task<> _loadProfile();
  QCoro::Task<> _refreshQuietly();
  void _setSignedOut();
  void _setSigningIn(bool value);
  QCoro::Task<bool> _tryOpen(QString url);

  ApiClient& _api;
  UrlOpener _openUrl;
  TokenStore& _tokenStore;
  AuthStatus _status = AuthStatus::unknown;
  std::optional<AppUser> _currentUser;
  bool _signingIn = false;
  // Moves on at every sign-out, so that a profile load begun before it is not applied after it.
  quint64 _sessionEpoch = 0;
  std::chrono::milliseconds _pollInterval = pollInterval;
  // Moves on at every Telegram sign-in and every cancel of one.
  quint64 _telegramAttempt = 0;
  // A Telegram sign-in waits for the approval (until the token arrives); only then can it be cancelled.
  bool _telegramWaiting = false;
};

}  // namespace orvex

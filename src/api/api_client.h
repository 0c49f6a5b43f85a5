#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QUrl>
#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "api/api_exception.h"
#include "api/api_response.h"
#include "api/wire_records.h"

class QNetworkAccessManager;

namespace orvex {

class HwidStore;
class PreferencesStore;

// Waits for and yields the stored session token, if any.
using TokenReader = std::function<QCoro::Task<std::optional<QString>>()>;

// The only way the client talks to the service's REST backend. Every failure is an ApiException.
// Endpoints are virtual so that services can be tested against a fake backend at this seam.
class ApiClient {
 public:
  static constexpr std::chrono::seconds requestTimeout{10};

  // A given base URL without an auto-renew URL derives the latter from the base URL's host.
  // `preferences` keeps the device identifier that configuration requests send; without it they
  // fail.
  explicit ApiClient(TokenReader readToken, std::optional<QString> baseUrl = std::nullopt,
                     std::optional<QString> autoRenewUrl = std::nullopt, PreferencesStore* preferences = nullptr);
  virtual ~ApiClient();
  ApiClient(const ApiClient&) = delete;
  ApiClient& operator=(const ApiClient&) = delete;

  void close();
  const QString& baseUrl() const { return _baseUrl; }
  const QString& autoRenewUrl() const { return _autoRenewUrl; }

  virtual QCoro::Task<TelegramSession> createTelegramSession();
  virtual QCoro::Task<TelegramSessionPoll> pollTelegramSession(QString token);
  virtual QCoro::Task<> requestEmailCode(QString email);
  // Yields the session token.
  virtual QCoro::Task<QString> verifyEmailCode(QString email, QString code);
  virtual QCoro::Task<AppProfile> fetchProfile();
  // The account's sing-box configuration, keys in the order the backend sent them.
  virtual QCoro::Task<nlohmann::ordered_json> fetchVpnConfig(bool adsBlock, std::optional<QString> serverTag);
  virtual QCoro::Task<> setSubscriptionAutoRenew(bool enabled);
  virtual QCoro::Task<> applyReferralCode(QString code);
  virtual QCoro::Task<> requestEmailLinkCode(QString email);
  virtual QCoro::Task<> verifyEmailLinkCode(QString email, QString code);
  virtual QCoro::Task<QList<SupportTicketThread>> getMySupportTickets();
  // Yields the created ticket's reference, when the backend gave one.
  virtual QCoro::Task<std::optional<QString>> createSupportTicket(QString message, QString subject);
  virtual QCoro::Task<> deleteAccount();
  virtual QCoro::Task<> resetDevices();

 protected:
  QUrl _uri(const QString& path) const;
  QCoro::Task<HeaderList> _headers(bool auth);
  // One HTTP exchange with the 10-second limit on the complete response; every failure becomes
  // an ApiException (a failure of the token reader passes through as it is).
  QCoro::Task<ApiResponse> _send(QByteArray method, QUrl url, std::optional<QByteArray> body, bool auth = true,
                                 HeaderList extraHeaders = {});

  TokenReader _readToken;
  QString _baseUrl;
  QString _autoRenewUrl;
  std::shared_ptr<HwidStore> _hwidStore;
  std::unique_ptr<QNetworkAccessManager> _http;
};

// Builds a client of its own for a short-lived task, against the same backend as the services'.
using ApiClientFactory = std::function<std::unique_ptr<ApiClient>()>;

}  // namespace orvex

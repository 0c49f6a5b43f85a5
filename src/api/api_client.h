#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <nlohmann/json.hpp>

#include <functional>
#include <optional>

#include "api/api_exception.h"
#include "api/wire_records.h"

namespace orvex {

// Waits for and yields the stored session token, if any.
using TokenReader = std::function<QCoro::Task<std::optional<QString>>()>;

// The only way the client talks to the service's REST backend. Every failure is an ApiException.
// Endpoints are virtual so that services can be tested against a fake backend at this seam.
class ApiClient {
 public:
  explicit ApiClient(TokenReader readToken, std::optional<QString> baseUrl = std::nullopt);
  virtual ~ApiClient();
  ApiClient(const ApiClient&) = delete;
  ApiClient& operator=(const ApiClient&) = delete;

  void close();
  const QString& baseUrl() const { return _baseUrl; }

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
  TokenReader _readToken;
  QString _baseUrl;
};

}  // namespace orvex

#include "api/api_client.h"

#include "build_config.h"

// Placeholder transport until the HTTP client lands: every endpoint reports the backend as
// unreachable, so callers exercise their failure paths.
namespace orvex {

namespace {
[[noreturn]] void unavailable() { throw ApiException(QStringLiteral("Network error. Check your connection.")); }
}  // namespace

ApiClient::ApiClient(TokenReader readToken, std::optional<QString> baseUrl)
    : _readToken(std::move(readToken)),
      _baseUrl(baseUrl.value_or(QString::fromUtf8(build::kApiBaseUrl.data(), qsizetype(build::kApiBaseUrl.size())))) {
  if (_baseUrl.endsWith(u'/')) _baseUrl.chop(1);
}
ApiClient::~ApiClient() = default;
void ApiClient::close() {}

QCoro::Task<TelegramSession> ApiClient::createTelegramSession() { unavailable(); co_return {}; }
QCoro::Task<TelegramSessionPoll> ApiClient::pollTelegramSession(QString) { unavailable(); co_return {}; }
QCoro::Task<> ApiClient::requestEmailCode(QString) { unavailable(); co_return; }
QCoro::Task<QString> ApiClient::verifyEmailCode(QString, QString) { unavailable(); co_return {}; }
QCoro::Task<AppProfile> ApiClient::fetchProfile() { unavailable(); co_return {}; }
QCoro::Task<nlohmann::ordered_json> ApiClient::fetchVpnConfig(bool, std::optional<QString>) { unavailable(); co_return {}; }
QCoro::Task<> ApiClient::setSubscriptionAutoRenew(bool) { unavailable(); co_return; }
QCoro::Task<> ApiClient::applyReferralCode(QString) { unavailable(); co_return; }
QCoro::Task<> ApiClient::requestEmailLinkCode(QString) { unavailable(); co_return; }
QCoro::Task<> ApiClient::verifyEmailLinkCode(QString, QString) { unavailable(); co_return; }
QCoro::Task<QList<SupportTicketThread>> ApiClient::getMySupportTickets() { unavailable(); co_return {}; }
QCoro::Task<std::optional<QString>> ApiClient::createSupportTicket(QString, QString) { unavailable(); co_return {}; }
QCoro::Task<> ApiClient::deleteAccount() { unavailable(); co_return; }
QCoro::Task<> ApiClient::resetDevices() { unavailable(); co_return; }

}  // namespace orvex

#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <nlohmann/json.hpp>

#include <optional>
#include <utility>

#include "api/wire_records.h"

namespace orvex {

using HeaderList = QList<std::pair<QByteArray, QByteArray>>;

// A complete HTTP response as the client received it.
struct ApiResponse {
  int status = 0;
  QByteArray body;
  HeaderList headers;
  QByteArray header(const QByteArray& name) const;
};

// What the client makes of each answer once it has arrived: the decoders of the backend's bodies,
// kept apart from the exchange so that they can be driven with any bytes at all. Every failure is
// an ApiException (the ticket list's unreadable body a ResponseFormatError).
namespace response {

// Raises the ApiException for a status outside 2xx, with the backend's detail when it gave one.
void ensureSuccess(const ApiResponse& response);
// The body as a JSON object, or the "unexpected response" ApiException.
nlohmann::ordered_json object(const ApiResponse& response);
QString accessToken(const ApiResponse& response);
TelegramSession telegramSession(const ApiResponse& response);
TelegramSessionPoll telegramPoll(const ApiResponse& response);
AppProfile profile(const ApiResponse& response);
nlohmann::ordered_json vpnConfig(const ApiResponse& response);
QList<SupportTicketThread> supportTickets(const ApiResponse& response);
// The created ticket's reference, when the backend gave one.
std::optional<QString> createdTicketCode(const ApiResponse& response);

}  // namespace response

}  // namespace orvex

/*
 * Interprets finished HTTP responses without any network access. The decoders check the status
 * first, then parse the body and pick fields through the wire readers, which report a missing or
 * unusable value as absent; each decoder then decides whether that absence is an error or gets a
 * default. Telegram polling handles some error statuses itself before the general check, and the
 * ticket list decodes its text strictly instead of using the tolerant body reader.
 */
#include "api/api_response.h"

#include <QStringDecoder>

#include "api/api_exception.h"
#include "api/json_readers.h"
#include "core/bounded_json.h"

namespace orvex {

using wire::Json;

// The name is matched without regard to case, and the first match wins. An absent header and an
// empty one both give an empty array.
QByteArray ApiResponse::header(const QByteArray& name) const {
  for (const auto& [key, value] : headers)
    if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
  return {};
}

namespace response {

namespace {

TelegramSessionPoll pollResult(TelegramSessionStatus status, std::optional<QString> token = std::nullopt) {
  TelegramSessionPoll poll;
  poll.status = status;
  poll.accessToken = std::move(token);
  return poll;
}

}  // namespace

void ensureSuccess(const ApiResponse& response) {
  if (response.status >= 200 && response.status <= 299) return;
  std::optional<QString> detail = wire::detailFrom(response.body);
  // The detail is passed separately as well, so a caller can tell the backend's own words from the
  // default text.
  throw ApiException(detail.value_or(wire::defaultMessage(response.status)), response.status, detail);
}

Json object(const ApiResponse& response) {
  std::optional<Json> decoded = wire::decodeBody(response.body);
  // An empty body, invalid JSON and valid JSON of another kind, such as an array, all end here.
  if (!decoded || !decoded->is_object())
    throw ApiException(QString::fromUtf8("Unexpected response from the server."), response.status);
  // The explicit move matters: returning *decoded alone would copy the whole tree.
  return std::move(*decoded);
}

QString accessToken(const ApiResponse& response) {
  ensureSuccess(response);
  const Json decoded = object(response);
  std::optional<QString> token = wire::asString(wire::member(decoded, "access_token"));
  // A null or blank token counts as missing, because asString reports both as absent.
  if (!token) throw ApiException(QString::fromUtf8("The server did not return a session token."), response.status);
  return *token;
}

TelegramSession telegramSession(const ApiResponse& response) {
  ensureSuccess(response);
  const Json decoded = object(response);
  TelegramSession session;
  std::optional<QString> token = wire::asString(wire::member(decoded, "token"));
  if (!token) throw ApiException(QString::fromUtf8("The server did not return a login token."), response.status);
  session.token = *token;
  // Without a readable lifetime the session is given 600 seconds. A numeric string such as "300"
  // is accepted too.
  session.expiresIn = std::chrono::seconds(wire::asInt(wire::member(decoded, "expires_in")).value_or(600));
  session.deepLink = wire::asString(wire::member(decoded, "deep_link")).value_or(QString());
  return session;
}

TelegramSessionPoll telegramPoll(const ApiResponse& response) {
  if (response.status == 403)
    throw ApiException(QString::fromUtf8("This Telegram account has been blocked."), 403,
                       wire::detailFrom(response.body));
  // Must come before ensureSuccess, which would throw: for polling, these statuses are an ordinary
  // end of the session.
  if (response.status == 404 || response.status == 410) return pollResult(TelegramSessionStatus::expired);
  ensureSuccess(response);
  const Json decoded = object(response);
  const QString status = wire::asString(wire::member(decoded, "status")).value_or(QString()).toLower();
  // The token may be absent even when the status is approved, so the caller has to check it.
  if (status == u"approved")
    return pollResult(TelegramSessionStatus::approved, wire::asString(wire::member(decoded, "access_token")));
  if (status == u"expired") return pollResult(TelegramSessionStatus::expired);
  // A missing or unknown status counts as pending and raises no error.
  return pollResult(TelegramSessionStatus::pending);
}

AppProfile profile(const ApiResponse& response) {
  ensureSuccess(response);
  return wire::decodeProfile(object(response));
}

Json vpnConfig(const ApiResponse& response) {
  ensureSuccess(response);
  std::optional<Json> decoded = wire::decodeBody(response.body);
  // The configuration may arrive as a JSON string that itself holds JSON; one such layer is
  // unwrapped, and the object check below applies to the result.
  if (decoded && decoded->is_string())
    decoded = wire::tryDecode(QString::fromStdString(decoded->get_ref<const std::string&>()));
  if (!decoded || !decoded->is_object())
    throw ApiException(QString::fromUtf8("The VPN configuration could not be read."), response.status);
  return std::move(*decoded);
}

QList<SupportTicketThread> supportTickets(const ApiResponse& response) {
  ensureSuccess(response);
  // Strict here: a list that cannot be read is an error, not an empty list.
  QByteArray charset = "utf-8";
  const QByteArray contentType = response.header("Content-Type");
  // The position comes from a lowercased copy, but the value is cut from the original. For
  // `application/json; charset="UTF-8"; x=1`, skipping 8 characters, cutting at the semicolon and
  // dropping the quotes leaves UTF-8.
  if (const qsizetype at = contentType.toLower().indexOf("charset="); at >= 0) {
    charset = contentType.mid(at + 8).trimmed();
    if (const qsizetype end = charset.indexOf(';'); end >= 0) charset = charset.left(end).trimmed();
    if (charset.startsWith('"') && charset.endsWith('"') && charset.size() >= 2)
      charset = charset.mid(1, charset.size() - 2);
  }
  QStringDecoder decoder(charset.constData());
  if (!decoder.isValid()) throw ResponseFormatError("Unexpected response from the server.");
  const QString text = decoder.decode(response.body);
  // Malformed bytes are refused here, whereas decodeBody would replace them.
  if (decoder.hasError()) throw ResponseFormatError("Unexpected response from the server.");
  const std::optional<Json> parsed = parseBoundedJson(text.toStdString());
  if (!parsed) throw ResponseFormatError("Unexpected response from the server.");
  const Json& value = *parsed;
  QList<SupportTicketThread> threads;
  // Readable JSON without a "tickets" array gives an empty list, and entries that are not objects
  // are skipped.
  const Json* tickets = wire::member(value, "tickets");
  if (tickets && tickets->is_array()) {
    for (const Json& item : *tickets)
      if (item.is_object()) threads.append(wire::decodeTicket(item));
  }
  return threads;
}

std::optional<QString> createdTicketCode(const ApiResponse& response) {
  ensureSuccess(response);
  const std::optional<Json> decoded = wire::decodeBody(response.body);
  // The status already says the ticket was created, so an unreadable body only means there is no
  // reference to show.
  if (!decoded) return std::nullopt;
  return wire::asString(wire::member(*decoded, "code"));
}

}  // namespace response

}  // namespace orvex

#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <nlohmann/json.hpp>

#include <optional>

#include "api/wire_records.h"

// Lenient readers of the backend's JSON: a missing value or one of another type than expected
// gives "absent" (or the caller's default), never an error.
namespace orvex::wire {

using Json = nlohmann::ordered_json;

// Trimmed text form of a scalar (numbers in their usual decimal form); absent for null/missing
// and for blank results.
std::optional<QString> asString(const Json* value);
inline std::optional<QString> asString(const Json& value) {
  return asString(&value);
}
// Integers as themselves, other numbers and numeric texts rounded half away from zero.
std::optional<int> asInt(const Json* value);
inline std::optional<int> asInt(const Json& value) {
  return asInt(&value);
}
std::optional<bool> asBool(const Json* value);
inline std::optional<bool> asBool(const Json& value) {
  return asBool(&value);
}
// ISO-8601 text, converted to local time.
std::optional<QDateTime> asDateTime(const Json* value);
inline std::optional<QDateTime> asDateTime(const Json& value) {
  return asDateTime(&value);
}

// The member `key` of an object, or null when `object` is not an object or lacks the key.
const Json* member(const Json& object, const char* key);

// The text form of any value, untrimmed; empty for null/missing (ticket fields).
QString textForm(const Json* value);

// Trims and parses; absent when blank or not valid JSON. Never throws.
std::optional<Json> tryDecode(const QString& text);
// UTF-8 with malformed sequences replaced, then tryDecode; absent for an empty body.
std::optional<Json> decodeBody(const QByteArray& body);

// The server's explanation inside "detail": a text, or a list of validation errors.
std::optional<QString> detailText(const Json* detail);
std::optional<QString> detailFrom(const QByteArray& body);
QString defaultMessage(int status);

QString stripTrailingSlash(QString url);
bool looksLikeEmail(const QString& address);
// Percent-encodes everything but ALPHA / DIGIT / "-" / "." / "_" / "~" (UTF-8).
QString encodePathSegment(const QString& text);
// Same, with the space written as "+" (form encoding of a query value).
QString encodeQueryComponent(const QString& text);

AppPlan decodePlan(const Json& object);
AppProfile decodeProfile(const Json& object);
AppUser toUser(const AppProfile& profile);
SupportTicketThread decodeTicket(const Json& object);

}  // namespace orvex::wire

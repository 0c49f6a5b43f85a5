/*
 * Reads loosely typed JSON into the client's records without throwing over a field of the wrong
 * type. Bodies are parsed with a depth bound, member() finds a field or gives null, and the
 * as-readers accept that null and answer with an absent value, so lookups chain without checks in
 * between. The record decoders then choose a default or keep the absence. The same readers extract
 * error details for users, and small helpers prepare URLs and check input.
 */
#include "api/json_readers.h"

#include <QRegularExpression>
#include <QUrl>

#include <cmath>
#include <limits>

#include "core/bounded_json.h"

namespace orvex::wire {

namespace {

// The range is tested before the cast because converting an out-of-range double to int is
// undefined behaviour. 2147483647.4 rounds to the largest int and passes; 2147483647.5 rounds
// above it and is refused.
std::optional<int> roundToInt(double value) {
  if (!std::isfinite(value)) return std::nullopt;
  const double rounded = std::round(value);  // halves away from zero
  if (rounded < double(std::numeric_limits<int>::min()) || rounded > double(std::numeric_limits<int>::max()))
    return std::nullopt;
  return int(rounded);
}

// Strings are taken directly because dump() would put quotes round them. Other values give their
// JSON text, so 42 becomes "42".
QString scalarText(const Json& value) {
  if (value.is_string()) return QString::fromStdString(value.get_ref<const std::string&>());
  return QString::fromStdString(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

}  // namespace

// The result points into the given object, so that object must outlive it and stay unchanged; do
// not pass a temporary and keep the pointer.
const Json* member(const Json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

// Null and blank text count as absent, but false and 0 do not: they become "false" and "0".
std::optional<QString> asString(const Json* value) {
  if (!value || value->is_null() || value->is_discarded()) return std::nullopt;
  QString text = scalarText(*value).trimmed();
  if (text.isEmpty()) return std::nullopt;
  return text;
}

std::optional<int> asInt(const Json* value) {
  if (!value) return std::nullopt;
  if (value->is_number_integer()) {
    // Unsigned values need their own branch: the largest 64-bit one read as signed would become -1
    // and pass the range check, while as a double it is refused.
    const auto wide =
        value->is_number_unsigned() ? double(value->get<std::uint64_t>()) : double(value->get<std::int64_t>());
    return roundToInt(wide);
  }
  if (value->is_number_float()) return roundToInt(value->get<double>());
  if (value->is_string()) {
    const QString text = QString::fromStdString(value->get_ref<const std::string&>()).trimmed();
    bool ok = false;
    const qlonglong whole = text.toLongLong(&ok);
    if (ok) return roundToInt(double(whole));
    const double decimal = text.toDouble(&ok);
    if (ok) return roundToInt(decimal);
  }
  return std::nullopt;
}

// Words outside the two lists are absent rather than false, which leaves the choice to the
// caller's default. Any non-zero number is true.
std::optional<bool> asBool(const Json* value) {
  if (!value) return std::nullopt;
  if (value->is_boolean()) return value->get<bool>();
  if (value->is_number()) return value->get<double>() != 0.0;
  if (value->is_string()) {
    const QString text = QString::fromStdString(value->get_ref<const std::string&>()).trimmed().toLower();
    if (text == u"true" || text == u"1" || text == u"yes") return true;
    if (text == u"false" || text == u"0" || text == u"no") return false;
  }
  return std::nullopt;
}

std::optional<QDateTime> asDateTime(const Json* value) {
  std::optional<QString> text = asString(value);
  if (!text) return std::nullopt;
  // Backends commonly send microseconds and a space between date and time; Qt reads neither.
  static const QRegularExpression spaceSeparator(QStringLiteral("^(\\d{4}-\\d{2}-\\d{2}) (\\d)"));
  static const QRegularExpression longFraction(QStringLiteral("(\\.\\d{3})\\d+"));
  QString normalised = *text;
  // The space becomes a T only directly after a leading date, so other spaces stay as they are.
  normalised.replace(spaceSeparator, QStringLiteral("\\1T\\2"));
  // Digits after the third are cut, not rounded: ".123456" becomes ".123", and an offset after
  // them is kept.
  normalised.replace(longFraction, QStringLiteral("\\1"));
  QDateTime parsed = QDateTime::fromString(normalised, Qt::ISODateWithMs);
  if (!parsed.isValid()) return std::nullopt;
  // Qt reads a text without an offset as local time already; one with an offset or Z is converted
  // here.
  return parsed.toLocalTime();
}

// Unlike asString this does not trim, and it gives an empty string where that gives an absent
// value.
QString textForm(const Json* value) {
  if (!value || value->is_null()) return {};
  return scalarText(*value);
}

std::optional<Json> tryDecode(const QString& text) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  // Bounded: a hostile body nested thousands of levels deep would overflow the stack in every
  // later dump or copy.
  return parseBoundedJson(trimmed.toStdString());
}

// Decoding is lenient, so one bad byte inside a string does not cost the whole body.
std::optional<Json> decodeBody(const QByteArray& body) {
  if (body.isEmpty()) return std::nullopt;
  return tryDecode(QString::fromUtf8(body));  // malformed sequences become U+FFFD
}

// Accepts plain text or a list of problems: [{"msg":"too short"},"bad code"] gives "too short; bad
// code". Other kinds, such as an object, are absent, which lets detailFrom fall back to "message".
std::optional<QString> detailText(const Json* detail) {
  if (!detail) return std::nullopt;
  if (detail->is_string()) return asString(detail);
  if (!detail->is_array()) return std::nullopt;
  QStringList collected;
  for (const Json& item : *detail) {
    if (item.is_object()) {
      std::optional<QString> text = asString(member(item, "msg"));
      // Consulted only when "msg" is missing or blank, so an item adds at most one text.
      if (!text) text = asString(member(item, "message"));
      if (text) collected << *text;
    } else {
      const QString text = (item.is_null() ? QStringLiteral("null") : scalarText(item)).trimmed();
      if (!text.isEmpty()) collected << text;
    }
  }
  if (collected.isEmpty()) return std::nullopt;
  return collected.join(QStringLiteral("; "));
}

std::optional<QString> detailFrom(const QByteArray& body) {
  const std::optional<Json> decoded = decodeBody(body);
  if (!decoded || !decoded->is_object()) return std::nullopt;
  // "detail" wins over "message" whenever it yields any text.
  if (auto text = detailText(member(*decoded, "detail"))) return text;
  return asString(member(*decoded, "message"));
}

QString defaultMessage(int status) {
  switch (status) {
    case 400: return QStringLiteral("The request was rejected. Please try again.");
    case 401: return QStringLiteral("Session expired. Please sign in again.");
    case 403: return QStringLiteral("You do not have access to this resource.");
    case 404: return QStringLiteral("Not found.");
    case 422: return QStringLiteral("The request was rejected. Please check your input.");
    case 429: return QStringLiteral("Too many requests. Please wait a moment.");
    case 503: return QStringLiteral("The service is temporarily unavailable. Please try again.");
    // Keeps the number visible for statuses without their own wording: 500 gives "Request failed
    // (HTTP 500)."
    default: return QStringLiteral("Request failed (HTTP %1).").arg(status);
  }
}

QString stripTrailingSlash(QString url) {
  // Removes one slash at most; the paths appended later bring their own.
  if (url.endsWith(u'/')) url.chop(1);
  return url;
}

// A rough shape check that leaves the real decision to the backend.
bool looksLikeEmail(const QString& address) {
  const qsizetype at = address.indexOf(u'@');
  if (at <= 0) return false;
  if (at == address.size() - 1) return false;
  for (const QChar c : address)
    if (c.isSpace()) return false;
  const qsizetype lastDot = address.lastIndexOf(u'.');
  return lastDot >= at + 2;
}

QString encodePathSegment(const QString& text) {
  return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

QString encodeQueryComponent(const QString& text) {
  // Spaces are exempted from encoding so they can become plus signs next. A plus in the input is
  // already %2B by then, so the two stay distinct.
  QByteArray encoded = QUrl::toPercentEncoding(text, QByteArrayLiteral(" "));
  encoded.replace(' ', '+');
  return QString::fromLatin1(encoded);
}

// Counters fall back to 0 and flags to false, while the name, expiry and daily price stay optional
// so that an unknown value differs from zero.
AppPlan decodePlan(const Json& object) {
  AppPlan plan;
  plan.active = asBool(member(object, "active")).value_or(false);
  plan.name = asString(member(object, "name"));
  plan.daysLeft = asInt(member(object, "days_left")).value_or(0);
  plan.trafficUsedGb = asInt(member(object, "traffic_used_gb")).value_or(0);
  plan.trafficLimitGb = asInt(member(object, "traffic_limit_gb")).value_or(0);
  plan.devicesUsed = asInt(member(object, "devices_used")).value_or(0);
  plan.devicesLimit = asInt(member(object, "devices_limit")).value_or(0);
  plan.autoRenew = asBool(member(object, "auto_renew")).value_or(false);
  plan.expiresAt = asDateTime(member(object, "expires_at"));
  plan.dailyPriceRub = asInt(member(object, "daily_price_rub"));
  return plan;
}

AppProfile decodeProfile(const Json& object) {
  AppProfile profile;
  profile.id = asString(member(object, "id")).value_or(QString());
  profile.displayName = asString(member(object, "display_name")).value_or(QString());
  profile.username = asString(member(object, "username"));
  profile.email = asString(member(object, "email"));
  profile.balanceRub = asInt(member(object, "balance_rub")).value_or(0);
  profile.referralCode = asString(member(object, "referral_code"));
  profile.referralsTotal = asInt(member(object, "referrals_total")).value_or(0);
  profile.referralsConfirmed = asInt(member(object, "referrals_confirmed")).value_or(0);
  // The only number here with a non-zero default: 100 applies when the field is missing or
  // unreadable, while a sent 0 is kept.
  profile.referralRewardRub = asInt(member(object, "referral_reward_rub")).value_or(100);
  // A null or malformed plan leaves profile.plan unset, which toUser treats as having no plan.
  if (const Json* plan = member(object, "plan"); plan && plan->is_object()) profile.plan = decodePlan(*plan);
  return profile;
}

AppUser toUser(const AppProfile& profile) {
  AppUser user;
  // The display name comes first, then the username, then a fixed text, so the user is shown with
  // some name.
  if (!profile.displayName.isEmpty())
    user.displayName = profile.displayName;
  else
    user.displayName = profile.username.value_or(QStringLiteral("Orvex user"));
  user.email = profile.email;
  user.referralCode = profile.referralCode;
  // Without a plan these fields keep the defaults of AppUser.
  if (profile.plan) {
    const AppPlan& plan = *profile.plan;
    user.isActive = plan.active;
    user.planName = plan.name;
    user.daysLeft = plan.daysLeft;
    user.trafficUsedGb = plan.trafficUsedGb;
    user.trafficLimitGb = plan.trafficLimitGb;
    user.devicesUsed = plan.devicesUsed;
    user.devicesLimit = plan.devicesLimit;
  }
  return user;
}

// Texts are kept untrimmed, so the spacing of a message survives; missing ones become empty
// strings.
SupportTicketThread decodeTicket(const Json& object) {
  SupportTicketThread thread;
  thread.code = textForm(member(object, "code"));
  thread.subject = textForm(member(object, "subject"));
  thread.message = textForm(member(object, "message"));
  if (const Json* replies = member(object, "replies"); replies && replies->is_array()) {
    // A reply object without a body still adds an entry with empty text.
    for (const Json& reply : *replies)
      if (reply.is_object()) thread.replies.append(SupportTicketReply{textForm(member(reply, "body"))});
  }
  return thread;
}

}  // namespace orvex::wire

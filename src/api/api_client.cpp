/*
 * Turns each backend operation into one HTTP exchange. An endpoint trims and checks its arguments,
 * builds a URL and a compact JSON body, awaits _send, and passes the ApiResponse to a decoder in
 * the response namespace. _send fetches the bearer token through the token reader, then races the
 * reply against the time limit. An HTTP error status is no failure to _send: it comes back as an
 * ordinary response and is judged afterwards. A client may vanish while a request is suspended, so
 * code that resumes after a wait works with locals and guarded pointers instead of members.
 */
#include "api/api_client.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include <stdexcept>

#include "api/credential_stores.h"
#include "api/json_readers.h"
#include "build_config.h"
#include "core/bounded_json.h"
#include "core/one_shot.h"

namespace orvex {

using wire::Json;

namespace {

// The length is passed explicitly because a string_view need not end in a null character.
QString fromView(std::string_view text) {
  return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

const QString kAppPath = QString::fromUtf8("/api/v1/app");
const QString kAutoRenewPath = QString::fromUtf8("/api/v1/subscriptions/auto-renew");

// Malformed UTF-8 in a string is replaced with U+FFFD; under the default strict handler dump()
// would throw instead.
QByteArray compact(const Json& body) {
  return QByteArray::fromStdString(body.dump(-1, ' ', false, Json::error_handler_t::replace));
}

std::string utf8(const QString& text) {
  return text.toStdString();
}

// Bodies are built outside the coroutines: GCC 12 miscompiles braced JSON initialisers there.
QByteArray body(const char* key, Json value) {
  Json object = Json::object();
  object[key] = std::move(value);
  return compact(object);
}

// Json is the insertion-ordered variant, so key1 is written before key2. The keys must differ, or
// the second value overwrites the first.
QByteArray body(const char* key1, Json value1, const char* key2, Json value2) {
  Json object = Json::object();
  object[key1] = std::move(value1);
  object[key2] = std::move(value2);
  return compact(object);
}

// Callers trim first and call this before _send, so a mistyped address costs no request. The
// exception carries no status code.
void requireEmail(const QString& address) {
  if (!wire::looksLikeEmail(address)) throw ApiException(QString::fromUtf8("Enter a valid e-mail address."));
}

HeaderList baseHeaders() {
  return HeaderList{{"Accept", "application/json"}, {"Content-Type", "application/json"}};
}

HeaderList hwidHeader(const QString& hwid) {
  return HeaderList{{"x-hwid", hwid.toUtf8()}};
}

// Deletion is deferred because the coroutine may be resumed from inside the reply's own finished
// signal, where deleting the sender at once would be undefined behaviour.
struct ReplyDeleter {
  void operator()(QNetworkReply* reply) const {
    if (reply) reply->deleteLater();
  }
};

// Completes with true when the reply has finished, and with false when `limit` has passed first.
// Also completes when the reply is destroyed underneath (its manager went with a closed or
// destroyed client): awaiting the reply itself would then never resume, time-out included.
QCoro::Task<bool> replyFinished(QNetworkReply* reply, std::chrono::milliseconds limit) {
  // A finished reply does not emit the signal again, so waiting for it here would last until the
  // deadline.
  if (reply->isFinished()) co_return true;
  OneShot shot;
  QTimer deadline;
  deadline.setSingleShot(true);
  // Qt's default coarse timer may be off by about 5 percent, which is half a second on a
  // ten-second limit.
  deadline.setTimerType(Qt::PreciseTimer);
  bool timedOut = false;
  QObject::connect(reply, &QNetworkReply::finished, &shot, &OneShot::fire);
  // Queued: the manager deletes its replies from its destructor, which is no place to resume in.
  QObject::connect(reply, &QObject::destroyed, &shot, &OneShot::fire, Qt::QueuedConnection);
  // The lambda refers to locals of this coroutine. Having shot as its context object ends the
  // connection when they go.
  QObject::connect(&deadline, &QTimer::timeout, &shot, [&timedOut, &shot] {
    timedOut = true;
    shot.fire();
  });
  deadline.start(limit);
  co_await waitForShot(&shot);
  // True also covers a reply that was destroyed, so the caller must check that the reply still
  // exists before using it.
  co_return !timedOut;
}

}  // namespace

ApiClient::ApiClient(TokenReader readToken, std::optional<QString> baseUrl, std::optional<QString> autoRenewUrl,
                     PreferencesStore* preferences)
    : _readToken(std::move(readToken)),
      _baseUrl(wire::stripTrailingSlash(baseUrl.value_or(fromView(build::kApiBaseUrl)))),
      _hwidStore(std::make_shared<HwidStore>(preferences)),
      _http(std::make_unique<QNetworkAccessManager>()) {
  // An explicit auto-renew URL wins. Next comes one derived from a given base URL that ends in
  // kAppPath, and in all other cases the build's constant applies.
  if (autoRenewUrl) {
    _autoRenewUrl = *autoRenewUrl;
  } else if (baseUrl && _baseUrl.endsWith(kAppPath)) {
    // Swaps the 11-character suffix: host/api/v1/app becomes host/api/v1/subscriptions/auto-renew.
    // The match relies on the trailing slash having been stripped from _baseUrl in the initialiser
    // list.
    _autoRenewUrl = _baseUrl.left(_baseUrl.size() - kAppPath.size()) + kAutoRenewPath;
  } else {
    _autoRenewUrl = fromView(build::kAutoRenewUrl);
  }
}

// Defined here because unique_ptr needs the complete QNetworkAccessManager, which the header only
// forward-declares.
ApiClient::~ApiClient() = default;

// Releasing leaves _http null, so a second call does nothing and later requests fail as closed.
// Once the event loop deletes the manager, its replies go too, which wakes the requests still
// waiting in replyFinished.
void ApiClient::close() {
  if (_http) _http.release()->deleteLater();
}

QUrl ApiClient::_uri(const QString& path) const {
  return QUrl(_baseUrl + path);
}

QCoro::Task<HeaderList> ApiClient::_headers(bool auth) {
  HeaderList headers = baseHeaders();
  // The token is read anew for each authorised request, so a sign-in or sign-out takes effect on
  // the next one. Without a token the request still goes out, just without the Authorization
  // header.
  if (auth && _readToken) {
    const std::optional<QString> token = co_await _readToken();
    if (token && !token->isEmpty()) headers.append({"Authorization", "Bearer " + token->toUtf8()});
  }
  co_return headers;
}

QCoro::Task<ApiResponse> ApiClient::_send(QByteArray method, QUrl url, std::optional<QByteArray> body, bool auth,
                                          HeaderList extraHeaders) {
  // The client may be closed or destroyed while this request waits: after the first wait nothing
  // here touches `this`, and the manager is reached only through this guard.
  const QPointer<QNetworkAccessManager> http = _http.get();
  // Outside the try block, where a token reader's error would be reworded as a network error. This
  // wait does not count towards the time limit, which starts in replyFinished.
  const HeaderList headers = co_await _headers(auth);
  try {
    if (!http) throw std::runtime_error("the client was closed");
    QNetworkRequest request(url);
    // A redirect may not carry the bearer token (or anything else) to another origin.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    for (const auto& [name, value] : headers) request.setRawHeader(name, value);
    // setRawHeader replaces an earlier value of the same name, so the extra headers win over the
    // base ones.
    for (const auto& [name, value] : extraHeaders) request.setRawHeader(name, value);
    // A body given with GET is ignored. Other methods use sendCustomRequest, since the manager has
    // no dedicated call for PATCH, and a missing body is sent as an empty one.
    QNetworkReply* raw =
        method == "GET" ? http->get(request) : http->sendCustomRequest(request, method, body.value_or(QByteArray()));
    std::unique_ptr<QNetworkReply, ReplyDeleter> reply(raw);
    QPointer<QNetworkReply> guard(raw);
    const bool finished = co_await replyFinished(raw, std::chrono::milliseconds(requestTimeout));
    // The manager has already deleted the reply, so ownership is dropped to keep the deleter off a
    // dangling pointer. This test comes before the one on finished, which is true in this case as
    // well.
    if (!guard) {
      (void)reply.release();
      throw std::runtime_error("the request was cancelled");
    }
    if (!finished) {
      reply->abort();
      throw ApiException(QString::fromUtf8("The server took too long to respond. Please try again."), std::nullopt,
                         std::nullopt, /*isTimeout=*/true);
    }
    // For example, a 404 arrives as ContentNotFoundError, 203, and is returned as a response,
    // while ConnectionRefusedError, 1, throws.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Errors below 200 are connection-level (refused, reset, TLS, proxy); from 200 on they
    // describe an HTTP status that we read ourselves.
    if (!status.isValid() || (reply->error() != QNetworkReply::NoError && reply->error() < 200))
      throw ApiException(QString::fromUtf8("Network error: ") + reply->errorString());
    ApiResponse response;
    response.status = status.toInt();
    response.body = reply->readAll();
    for (const auto& pair : reply->rawHeaderPairs()) response.headers.append({pair.first, pair.second});
    co_return response;
  } catch (const ApiException&) {
    // ApiException is itself a std::exception. Without this handler the next one would prefix its
    // message and lose the time-out flag.
    throw;
  } catch (const std::exception& e) {
    throw ApiException(QString::fromUtf8("Network error: ") + QString::fromUtf8(e.what()));
  }
}

// ---- endpoints ----

QCoro::Task<TelegramSession> ApiClient::createTelegramSession() {
  const ApiResponse response =
      co_await _send("POST", _uri(QString::fromUtf8("/auth/telegram/session")), compact(Json::object()), false);
  co_return response::telegramSession(response);
}

QCoro::Task<TelegramSessionPoll> ApiClient::pollTelegramSession(QString token) {
  // The token is encoded as one path segment, so a/b becomes a%2Fb and cannot add a level to the
  // path.
  const ApiResponse response = co_await _send(
      "GET", _uri(QString::fromUtf8("/auth/telegram/session/") + wire::encodePathSegment(token)), std::nullopt, false);
  co_return response::telegramPoll(response);
}

QCoro::Task<> ApiClient::requestEmailCode(QString email) {
  email = email.trimmed();
  requireEmail(email);
  const ApiResponse response =
      co_await _send("POST", _uri(QString::fromUtf8("/auth/email/request")), body("email", utf8(email)), false);
  // Handled before ensureSuccess to give 404 its own fallback text. The exception's detail stays
  // absent when the backend sent none, so callers can tell the two apart.
  if (response.status == 404) {
    std::optional<QString> detail = wire::detailFrom(response.body);
    throw ApiException(detail.value_or(QString::fromUtf8(
                           "No Telegram account is linked to this e-mail yet. Sign in with Telegram first.")),
                       404, detail);
  }
  response::ensureSuccess(response);
}

QCoro::Task<QString> ApiClient::verifyEmailCode(QString email, QString code) {
  email = email.trimmed();
  code = code.trimmed();
  requireEmail(email);
  if (code.size() < 4 || code.size() > 12) throw ApiException(QString::fromUtf8("Enter the code from the e-mail."));
  const ApiResponse response = co_await _send("POST", _uri(QString::fromUtf8("/auth/email/verify")),
                                              body("email", utf8(email), "code", utf8(code)), false);
  co_return response::accessToken(response);
}

QCoro::Task<AppProfile> ApiClient::fetchProfile() {
  const ApiResponse response = co_await _send("GET", _uri(QString::fromUtf8("/profile")), std::nullopt);
  co_return response::profile(response);
}

QCoro::Task<Json> ApiClient::fetchVpnConfig(bool adsBlock, std::optional<QString> serverTag) {
  QStringList parts;
  // A blank tag counts as none. The tag "nl 1" with ad blocking on gives
  // /config?server=nl+1&ads=block.
  const QString tag = serverTag.value_or(QString()).trimmed();
  if (!tag.isEmpty()) parts << QString::fromUtf8("server=") + wire::encodeQueryComponent(tag);
  if (adsBlock) parts << QString::fromUtf8("ads=block");
  const QString path =
      parts.isEmpty() ? QString::fromUtf8("/config") : QString::fromUtf8("/config?") + parts.join(u'&');
  // Held by this request too, so that a client destroyed meanwhile does not take the store with it.
  const std::shared_ptr<HwidStore> hwidStore = _hwidStore;
  // Taken before the first wait, because afterwards this object may be gone. The check below must
  // precede _send, which is a member call.
  const QPointer<QNetworkAccessManager> http = _http.get();
  const QString hwid = co_await hwidStore->readOrCreate();
  if (!http) throw ApiException(QString::fromUtf8("Network error: the client was closed"));
  const ApiResponse response = co_await _send("GET", _uri(path), std::nullopt, true, hwidHeader(hwid));
  co_return response::vpnConfig(response);
}

QCoro::Task<> ApiClient::setSubscriptionAutoRenew(bool enabled) {
  // Uses the complete auto-renew URL instead of _uri, since that endpoint lies outside the app
  // prefix.
  const ApiResponse response = co_await _send("PATCH", QUrl(_autoRenewUrl), body("auto_renew", enabled));
  response::ensureSuccess(response);
}

QCoro::Task<> ApiClient::applyReferralCode(QString code) {
  code = code.trimmed();
  // Accepts 1 to 20 ASCII digits; QChar::isDigit would also admit digits of other scripts. The
  // code travels as a JSON string, so 007 keeps its zeros. Status 422 is set locally, without any
  // request.
  bool digitsOnly = !code.isEmpty() && code.size() <= 20;
  for (const QChar c : code) digitsOnly = digitsOnly && c >= u'0' && c <= u'9';
  if (!digitsOnly) throw ApiException(QString::fromUtf8("Enter the digits-only referral code."), 422);
  const ApiResponse response =
      co_await _send("POST", _uri(QString::fromUtf8("/referral/apply")), body("code", utf8(code)));
  response::ensureSuccess(response);
}

// Unlike requestEmailCode, this request carries the session token.
QCoro::Task<> ApiClient::requestEmailLinkCode(QString email) {
  email = email.trimmed();
  requireEmail(email);
  const ApiResponse response =
      co_await _send("POST", _uri(QString::fromUtf8("/email/link/request")), body("email", utf8(email)));
  response::ensureSuccess(response);
}

QCoro::Task<> ApiClient::verifyEmailLinkCode(QString email, QString code) {
  email = email.trimmed();
  code = code.trimmed();
  requireEmail(email);
  if (code.size() != 6) throw ApiException(QString::fromUtf8("Enter the 6-digit code from Telegram."));
  const ApiResponse response = co_await _send("POST", _uri(QString::fromUtf8("/email/link/verify")),
                                              body("email", utf8(email), "code", utf8(code)));
  response::ensureSuccess(response);
}

QCoro::Task<QList<SupportTicketThread>> ApiClient::getMySupportTickets() {
  const ApiResponse response = co_await _send("GET", _uri(QString::fromUtf8("/support/tickets/mine")), std::nullopt);
  co_return response::supportTickets(response);
}

QCoro::Task<std::optional<QString>> ApiClient::createSupportTicket(QString message, QString subject) {
  subject = subject.trimmed();
  message = message.trimmed();
  // Lengths are taken after trimming and in UTF-16 units: "  ab  " counts as 2 and is refused,
  // while most emoji count as 2 each.
  if (subject.size() < 3 || subject.size() > 200)
    throw ApiException(QString::fromUtf8("Ticket subject must be 3–200 characters."));
  if (message.size() < 5 || message.size() > 4000)
    throw ApiException(QString::fromUtf8("Ticket message must be 5–4000 characters."));
  const ApiResponse response = co_await _send("POST", _uri(QString::fromUtf8("/support/tickets")),
                                              body("subject", utf8(subject), "message", utf8(message)));
  co_return response::createdTicketCode(response);
}

QCoro::Task<> ApiClient::deleteAccount() {
  // The body is empty, not an empty JSON object. The stored session token is left alone here, so
  // removing it is up to the caller.
  const ApiResponse response = co_await _send("POST", _uri(QString::fromUtf8("/account/delete")), QByteArray());
  response::ensureSuccess(response);
}

QCoro::Task<> ApiClient::resetDevices() {
  // The identifier in _hwidStore is not touched, so the next configuration request sends the same
  // x-hwid.
  const ApiResponse response = co_await _send("POST", _uri(QString::fromUtf8("/devices/reset")), QByteArray());
  response::ensureSuccess(response);
}

}  // namespace orvex

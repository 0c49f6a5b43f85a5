/*
 * Answers HTTP requests on the loopback interface from accounts, tokens, codes and login sessions
 * held in memory, so a client can be run and tested without a real service. A connection's bytes
 * are gathered in _onReadyRead, turned into one recorded request, and passed through _dispatch,
 * which may apply a queued fault, to _route, which picks the test controls or the API; _write then
 * sends the reply and closes. Handlers share the same maps: a code or login stored by one request
 * is consumed by a later one, and the session token it yields unlocks the rest. listen() has to
 * succeed before a configuration is requested, because the configuration embeds the ports of the
 * proxy listeners opened there.
 */
#include "dev_backend.h"

#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>
#include <nlohmann/json.hpp>

#include <cstdio>

namespace orvex::dev {

using Json = nlohmann::ordered_json;

namespace {

// 1 << 20 is 1,048,576 bytes. The limit is applied to the whole buffer, headers included, so a
// body of exactly that size is already too large.
constexpr int kMaxRequestBytes = 1 << 20;
const QByteArray kApi = "/api/v1/app";
// This path lies outside kApi, so _route compares it in full and hands it on unstripped; _api
// tests against the same constant.
const QByteArray kAutoRenew = "/api/v1/subscriptions/auto-renew";
// Placeholder device id: setDemoMode stores it, and the first unknown device to ask for /config
// takes over its slot.
const QString kDemoThisComputer = QStringLiteral("demo-this-computer");

// A fault can inject a status that is not listed here; the default text keeps the status line well
// formed.
QByteArray reasonPhrase(int status) {
  switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 409: return "Conflict";
    case 410: return "Gone";
    case 413: return "Payload Too Large";
    case 422: return "Unprocessable Entity";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
  }
}

// An indent of -1 gives compact single-line output. The replace handler turns invalid UTF-8 into
// the replacement character, where the default handler would throw out of the request handler.
QByteArray dump(const Json& value) {
  return QByteArray::fromStdString(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}
std::string s(const QString& text) {
  return text.toStdString();
}
QString q(const std::string& text) {
  return QString::fromStdString(text);
}

// Built digit by digit, so leading zeros are kept: six digits may give "004217". Codes must
// therefore be stored and compared as text, not as numbers.
QString randomDigits(int count) {
  QString digits;
  for (int i = 0; i < count; ++i) digits += QChar(u'0' + QRandomGenerator::system()->bounded(10));
  return digits;
}

// Base64 makes 4 characters from 3 bytes, so 24 bytes give 32 characters and 18 give 24. The URL
// alphabet has no '/' or '+', which lets a token stand in a path segment without escaping.
QString randomToken(int bytes) {
  QByteArray raw(bytes, Qt::Uninitialized);
  for (char& c : raw) c = char(QRandomGenerator::system()->bounded(256));
  return QString::fromLatin1(raw.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// Times are sent at a fixed UTC+3 offset, whatever zone the input uses: 21:30 UTC becomes 00:30 of
// the next day with the suffix +03:00.
QString iso(const QDateTime& time) {
  return time.toOffsetFromUtc(3 * 3600).toString(Qt::ISODate);
}

// FastAPI's shape for a request body that fails validation.
Json missingField(const char* field) {
  // For "email" this gives {"detail":[{"loc":["body","email"],"msg":"Field
  // required","type":"missing"}]}. Json::array is spelled out so that nlohmann's brace rules
  // cannot turn a list into an object.
  return Json{{"detail", Json::array({Json{
                             {"loc", Json::array({"body", field})}, {"msg", "Field required"}, {"type", "missing"}}})}};
}

// Yields nullopt when the body is not an object (a failed parse included), the key is absent or
// the value is not a string. A string of blanks comes back as a present but empty text, so callers
// that test for nullopt let it through.
std::optional<QString> bodyText(const Json& body, const char* key) {
  if (!body.is_object()) return std::nullopt;
  const auto it = body.find(key);
  if (it == body.end() || !it->is_string()) return std::nullopt;
  return q(it->get<std::string>()).trimmed();
}

}  // namespace

// Names are compared without regard to case and the first match wins. A missing header and an
// empty one both give an empty array.
QByteArray RecordedRequest::header(const QByteArray& name) const {
  for (const auto& [key, value] : headers)
    if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
  return {};
}

// Seeds the fixed accounts that logins refer to by id, and installs a console that prints to
// stdout. The seeded expiry dates and the ticket's date are relative to construction time.
DevBackend::DevBackend(QObject* parent) : QObject(parent) {
  _console = [](const QString& line) {
    std::fprintf(stdout, "%s\n", line.toUtf8().constData());
    // stdout is normally block-buffered when piped; without the flush a parent process waiting for
    // a login link or code could wait long after it was printed.
    std::fflush(stdout);
  };

  Account demo;
  demo.id = QString::fromLatin1(kDemoAccountId);
  demo.displayName = QStringLiteral("Demo User");
  demo.username = QStringLiteral("orvex_demo");
  demo.email = QString::fromLatin1(kDemoEmail);
  demo.referralCode = QStringLiteral("100042");
  demo.balanceRub = 350;
  demo.referralsTotal = 3;
  demo.referralsConfirmed = 2;
  demo.referralRewardRub = 100;
  demo.hasPlan = true;
  demo.planActive = true;
  demo.planName = QStringLiteral("Premium");
  // Stored separately from expiresAt and reported as it stands, so changing one in a test does not
  // move the other.
  demo.daysLeft = 23;
  demo.trafficUsedGb = 12;
  demo.trafficLimitGb = 100;
  demo.devicesLimit = 5;
  demo.autoRenew = true;
  demo.expiresAt = QDateTime::currentDateTimeUtc().addDays(23);
  demo.dailyPriceRub = 10;
  demo.tickets.append(Ticket{
      QStringLiteral("OP-1042"),
      QStringLiteral("Slow speed in the evening"),
      QStringLiteral("Stealth servers get slow after 21:00. Anything I can do?"),
      {QStringLiteral("Thanks for the report! Try \"Стелс § 2\" in the evening; we are adding capacity this week.")},
      QDateTime::currentDateTimeUtc().addDays(-2)});
  _accounts.append(demo);

  Account free;
  free.id = QString::fromLatin1(kFreeAccountId);
  free.displayName = QStringLiteral("Free User");
  free.username = QStringLiteral("orvex_free");
  free.email = QString::fromLatin1(kFreeEmail);
  free.referralCode = QStringLiteral("100077");
  _accounts.append(free);

  // No e-mail is set here, and the e-mail sign-in request skips accounts with an empty address, so
  // this account is reached through a Telegram login that names its id.
  Account telegramOnly;
  telegramOnly.id = QString::fromLatin1(kTelegramAccountId);
  telegramOnly.displayName = QStringLiteral("Telegram User");
  telegramOnly.username = QStringLiteral("orvex_tg");
  telegramOnly.referralCode = QStringLiteral("100091");
  telegramOnly.hasPlan = true;
  telegramOnly.planActive = true;
  telegramOnly.planName = QStringLiteral("Standard");
  telegramOnly.daysLeft = 9;
  telegramOnly.trafficUsedGb = 3;
  telegramOnly.trafficLimitGb = 50;
  telegramOnly.devicesLimit = 3;
  telegramOnly.expiresAt = QDateTime::currentDateTimeUtc().addDays(9);
  telegramOnly.dailyPriceRub = 7;
  _accounts.append(telegramOnly);
}

// Fills the demo account's device list only when it is empty, so a repeated call neither
// duplicates entries nor overwrites registered devices. Switching the mode off leaves the list as
// it is. The flag also turns on automatic login approval and the delayed support reply in _api.
void DevBackend::setDemoMode(bool on) {
  _demo = on;
  if (!on) return;
  for (Account& account : _accounts)
    if (account.id == QLatin1String(kDemoAccountId) && account.hwids.isEmpty())
      account.hwids = {kDemoThisComputer, QStringLiteral("demo-phone")};
}

DevBackend::~DevBackend() {
  // Open connections die with the server; their handlers must not reach members already gone.
  if (_server) {
    // QTcpServer makes accepted sockets its children, which is why they can be found here.
    // Disconnecting must precede the reset, since destroying an open socket can emit disconnected,
    // whose handler touches _buffers.
    for (QTcpSocket* socket : _server->findChildren<QTcpSocket*>()) QObject::disconnect(socket, nullptr, this, nullptr);
    _server.reset();
  }
}

// Opens the API server on the given port, or on one chosen by the system when it is 0, then six
// proxy listeners. The count must match kProxies in _config, which indexes _proxies in the same
// order. Call it once per object: _proxies is appended to, not cleared. False means some listener
// could not bind, and those opened before it stay open.
bool DevBackend::listen(quint16 port) {
  _server = std::make_unique<QTcpServer>();
  if (!_server->listen(QHostAddress::LocalHost, port)) return false;
  connect(_server.get(), &QTcpServer::newConnection, this, &DevBackend::_onNewConnection);
  for (int i = 0; i < 6; ++i) {
    auto proxy = std::make_unique<QTcpServer>();
    if (!proxy->listen(QHostAddress::LocalHost, 0)) return false;
    QTcpServer* raw = proxy.get();
    // These listeners accept a TCP connection, send nothing and abort it after five seconds, so a
    // connection attempt to a configured proxy succeeds but carries no traffic. The socket is the
    // timer's context, so the abort is dropped if the socket is deleted first.
    connect(raw, &QTcpServer::newConnection, raw, [raw] {
      while (QTcpSocket* socket = raw->nextPendingConnection()) {
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QTimer::singleShot(5000, socket, [socket] { socket->abort(); });
      }
    });
    _proxies.push_back(std::move(proxy));
  }
  return true;
}

// Gives 0 until listen() has created the server, so origin() and baseUrl() are usable only after
// it.
quint16 DevBackend::port() const {
  return _server ? _server->serverPort() : 0;
}
QString DevBackend::origin() const {
  return QStringLiteral("http://127.0.0.1:%1").arg(port());
}
QString DevBackend::baseUrl() const {
  return origin() + QString::fromLatin1(kApi);
}

QList<quint16> DevBackend::proxyPorts() const {
  QList<quint16> ports;
  for (const auto& proxy : _proxies) ports << proxy->serverPort();
  return ports;
}

// Queues one entry per use; _dispatch takes them from the front, one per matching request. The
// path is the full one, before _route strips the API prefix, and a trailing '*' makes it a prefix
// pattern. A count of 0 or less queues nothing.
void DevBackend::addFault(const QString& path, Fault fault, int times) {
  for (int i = 0; i < times; ++i) _faults[path].append(fault);
}

// The pointer refers to an element inside _accounts, so adding or deleting an account can
// invalidate it. Code that runs later, such as a timer, should keep the id and look the account up
// again.
Account* DevBackend::account(const QString& id) {
  for (Account& account : _accounts)
    if (account.id == id) return &account;
  return nullptr;
}

// The returned reference has the same short life as a pointer from account(): adding another
// account may move the elements.
Account& DevBackend::addAccount(Account account) {
  _accounts.append(std::move(account));
  return _accounts.last();
}

// Tokens map to account ids and an account may hold several, one per sign-in. They carry no expiry
// time and last until revokeTokens drops them.
QString DevBackend::issueToken(const QString& accountId) {
  const QString token = randomToken(24);
  _tokens.insert(token, accountId);
  return token;
}

// erase() returns the next element, so the iterator is advanced by hand only when nothing was
// erased; doing both would skip entries.
void DevBackend::revokeTokens(const QString& accountId) {
  for (auto it = _tokens.begin(); it != _tokens.end();)
    it = it.value() == accountId ? _tokens.erase(it) : std::next(it);
}

// Trims and lower-cases the address because codes are stored under that form. Reading does not
// consume the code; a successful verification removes it.
std::optional<QString> DevBackend::lastEmailCode(const QString& email) const {
  const auto it = _emailCodes.constFind(email.trimmed().toLower());
  if (it == _emailCodes.cend()) return std::nullopt;
  return *it;
}

// Entries are pairs of the requesting account's id and the code; only the code is returned.
std::optional<QString> DevBackend::lastLinkCode(const QString& email) const {
  const auto it = _linkCodes.constFind(email.trimmed().toLower());
  if (it == _linkCodes.cend()) return std::nullopt;
  return it->second;
}

// Marks a pending login so that the client's next poll in _api can exchange it for a session
// token; no token is made here. False means the login or the account is unknown, and nothing is
// changed then.
bool DevBackend::approveTelegramLogin(const QString& loginToken, const QString& accountId) {
  auto it = _logins.find(loginToken);
  if (it == _logins.end() || !account(accountId)) return false;
  it->accountId = accountId;
  it->approved = true;
  _say(QStringLiteral("[dev-backend] Telegram login approved for %1").arg(accountId));
  return true;
}

// An empty console function silences the output.
void DevBackend::_say(const QString& line) const {
  if (_console) _console(line);
}

// ---- HTTP/1.1, one request per connection ----

void DevBackend::_onNewConnection() {
  // Drains the whole queue, since more than one connection may be waiting when the signal is
  // handled.
  while (QTcpSocket* socket = _server->nextPendingConnection()) {
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { _onReadyRead(socket); });
    // Buffers are keyed by socket address. The entry must go before the socket is freed, or a
    // later socket at the same address would inherit its leftover bytes.
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
      _buffers.remove(socket);
      socket->deleteLater();
    });
  }
}

// Runs for each chunk that arrives and starts parsing from the beginning until the request is
// complete; the request is a local object, so an early return leaves nothing half filled. The
// orvexHandled property limits a connection to one answer, and later bytes are read and dropped.
void DevBackend::_onReadyRead(QTcpSocket* socket) {
  if (socket->property("orvexHandled").toBool()) {
    socket->readAll();
    return;
  }
  QByteArray& buffer = _buffers[socket];
  buffer += socket->readAll();
  if (buffer.size() > kMaxRequestBytes) {
    socket->setProperty("orvexHandled", true);
    _write(socket, Reply{413, dump(Json{{"detail", "Request too large"}})});
    return;
  }
  const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
  if (headerEnd < 0) return;
  // Splitting on '\n' leaves a '\r' at the end of the lines; the trimmed() calls below remove it.
  const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
  // Exactly three parts are accepted: method, target and version. A doubled space produces an
  // empty fourth part and so a 400.
  const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
  if (requestLine.size() != 3) {
    socket->setProperty("orvexHandled", true);
    _write(socket, Reply{400, dump(Json{{"detail", "Malformed request line"}})});
    return;
  }
  RecordedRequest request;
  request.method = requestLine[0];
  request.target = requestLine[1];
  // The path ends at the first '?' and stays percent-encoded: "/api/v1/app/config?ads=block" gives
  // "/api/v1/app/config". _route relies on its length to find the query in the target.
  request.path =
      request.target.left(request.target.indexOf('?') < 0 ? request.target.size() : request.target.indexOf('?'));
  qsizetype contentLength = 0;
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QByteArray line = lines[i].trimmed();
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0) continue;
    const QByteArray name = line.left(colon).trimmed();
    const QByteArray value = line.mid(colon + 1).trimmed();
    request.headers.append({name, value});
    // Without this header, or with a value that is not a number, the length is 0 and the request
    // counts as complete once its headers have arrived.
    if (name.compare("Content-Length", Qt::CaseInsensitive) == 0) contentLength = value.toLongLong();
  }
  // The 4 is the length of the blank-line separator. With headerEnd at 120 and a length of 30, 154
  // bytes are needed; until then the buffer is kept and the next chunk tries again.
  if (buffer.size() < headerEnd + 4 + contentLength) return;
  request.body = buffer.mid(headerEnd + 4, contentLength);
  // The body has to be copied out first, because buffer refers to the stored bytes themselves.
  buffer.clear();
  // Set before dispatching because a delayed or withheld answer leaves the socket open, and
  // further bytes must not be parsed as another request.
  socket->setProperty("orvexHandled", true);
  _dispatch(socket, std::move(request));
}

// Applies at most one queued fault, then answers at once or after the fault's delay. The QPointer
// turns null if the client goes away and the socket is deleted during that delay.
void DevBackend::_dispatch(QPointer<QTcpSocket> socket, RecordedRequest request) {
  // Recorded before a fault is chosen, so requests that are cut or withheld still show up in the
  // record.
  _requests.append(request);
  std::optional<Fault> fault;
  const QString path = QString::fromUtf8(request.path);
  auto it = _faults.find(path);
  if (it == _faults.end()) {
    for (auto candidate = _faults.begin(); candidate != _faults.end(); ++candidate)
      if (candidate.key().endsWith(u'*') && path.startsWith(QStringView(candidate.key()).chopped(1))) it = candidate;
  }
  if (it != _faults.end() && !it->isEmpty()) {
    // Taken when the request arrives, not when it is answered, so overlapping delayed requests use
    // up faults in order of arrival.
    fault = it->takeFirst();
    // An emptied entry must be erased: left in place, the exact key would still be found and would
    // hide a wildcard that also covers this path.
    if (it->isEmpty()) _faults.erase(it);
  }
  // Captures copies because it may run from a timer after _dispatch has returned.
  const auto answer = [this, socket, request, fault] {
    if (!socket) return;
    if (fault && fault->mode == Fault::Mode::withhold) return;  // the socket stays open, silent
    if (fault && fault->mode == Fault::Mode::cut) {
      socket->abort();
      return;
    }
    Reply reply;
    // A fault with a status but no body sends an empty body, and one with a body but no status
    // sends 200. With neither, as for a pure delay, the real handler runs, after the delay. A
    // canned reply bypasses _route, so the request changes no account state.
    if (fault && (fault->status || fault->body)) {
      reply.status = fault->status.value_or(200);
      reply.body = fault->body.value_or(QByteArray());
      reply.contentType = fault->contentType;
      reply.headers = fault->headers;
    } else {
      reply = _route(request);
    }
    // The log line leaves out the query and replaces the login token in both Telegram paths with a
    // fixed word, since that token is enough to poll for a session.
    QByteArray shown = request.path;
    if (shown.startsWith(kApi + "/auth/telegram/session/")) shown = kApi + "/auth/telegram/session/<login>";
    if (shown.startsWith("/dev/telegram/")) shown = "/dev/telegram/<login>";
    _say(QStringLiteral("[dev-backend] %1 %2 -> %3")
             .arg(QString::fromLatin1(request.method), QString::fromUtf8(shown))
             .arg(reply.status));
    _write(socket, reply);
  };
  // Using this as the timer's context cancels the answer if the backend is destroyed during the
  // delay.
  if (fault && fault->delayMs > 0)
    QTimer::singleShot(fault->delayMs, this, answer);
  else
    answer();
}

void DevBackend::_write(QPointer<QTcpSocket> socket, const Reply& reply) {
  if (!socket) return;
  QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
  head += "Content-Type: " + reply.contentType + "\r\n";
  // The size is counted in bytes of the encoded body, which is what the client needs to know where
  // the reply ends.
  head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
  for (const auto& [name, value] : reply.headers) head += name + ": " + value + "\r\n";
  head += "Connection: close\r\n\r\n";
  socket->write(head + reply.body);
  // Closes only after the pending bytes have been written, which keeps the promise of the
  // Connection header; abort() would discard them.
  socket->disconnectFromHost();
}

// ---- routing ----

DevBackend::Reply DevBackend::_route(const RecordedRequest& request) {
  // The extra 1 skips the '?': for "/a?x=1" the path has 2 characters and mid(3) gives "x=1".
  // Without a query the position lies past the end and the result is empty.
  const QByteArray query = request.target.mid(request.path.size() + 1);
  if (request.path.startsWith("/__dev/") || request.path.startsWith("/dev/")) return _control(request);
  if (request.path == kAutoRenew) return _api(request, request.method, request.path, query);
  // The prefix is removed, so _api sees "/profile" for "/api/v1/app/profile". Testing with the
  // slash keeps longer names that merely begin like the prefix from matching.
  if (request.path.startsWith(kApi + "/")) return _api(request, request.method, request.path.mid(kApi.size()), query);
  return Reply{404, dump(Json{{"detail", "Not Found"}})};
}

// Serves the helper endpoints, which need no session token: approving a login, queueing faults,
// and reading back codes and tokens. They change or read the same state that _api uses.
DevBackend::Reply DevBackend::_control(const RecordedRequest& request) {
  // The Telegram deep link: opening it in a browser approves the login.
  if (request.method == "GET" && request.path.startsWith("/dev/telegram/")) {
    // 14 is the length of "/dev/telegram/", so the rest of the path is the login token. An account
    // query parameter selects who signs in; otherwise it is the demo account.
    const QString login = QString::fromUtf8(QByteArray::fromPercentEncoding(request.path.mid(14)));
    const QUrlQuery query(QString::fromUtf8(request.target.mid(request.path.size() + 1)));
    const QString accountId = query.hasQueryItem(QStringLiteral("account"))
                                  ? query.queryItemValue(QStringLiteral("account"))
                                  : QString::fromLatin1(kDemoAccountId);
    if (!approveTelegramLogin(login, accountId))
      return Reply{404, "<html><body><h1>This login link is unknown or has expired.</h1></body></html>",
                   "text/html; charset=utf-8"};
    return Reply{200, "<html><body><h1>Signed in. You can return to OrvexProxy.</h1></body></html>",
                 "text/html; charset=utf-8"};
  }
  // Fault controls for tests that run the stand-in as its own process.
  if (request.method == "POST" && request.path == "/__dev/faults") {
    // With exceptions turned off, bad JSON gives a discarded value that is not an object, so it
    // ends in the 422 below.
    const Json body = Json::parse(request.body.toStdString(), nullptr, false);
    if (!body.is_object() || !body.contains("path") || !body["path"].is_string())
      return Reply{422, dump(missingField("path"))};
    Fault fault;
    const std::string mode = body.value("mode", std::string("respond"));
    // A mode that is not recognised is treated as a normal response.
    fault.mode = mode == "withhold" ? Fault::Mode::withhold : mode == "cut" ? Fault::Mode::cut : Fault::Mode::respond;
    // Status and body stay unset when absent, which _dispatch reads as "use the real handler".
    // That is how a request with just delay_ms slows an endpoint without altering its answer.
    if (body.contains("status") && body["status"].is_number_integer()) fault.status = body["status"].get<int>();
    if (body.contains("body") && body["body"].is_string())
      fault.body = QByteArray::fromStdString(body["body"].get<std::string>());
    // Takes precedence over body when both are given, and allows bytes that a JSON string cannot
    // hold.
    if (body.contains("body_base64") && body["body_base64"].is_string())
      fault.body = QByteArray::fromBase64(QByteArray::fromStdString(body["body_base64"].get<std::string>()));
    fault.delayMs = body.value("delay_ms", 0);
    addFault(q(body["path"].get<std::string>()), fault, body.value("times", 1));
    return Reply{200, dump(Json{{"ok", true}})};
  }
  if (request.method == "GET" && request.path == "/__dev/codes") {
    const QUrlQuery query(QString::fromUtf8(request.target.mid(request.path.size() + 1)));
    // FullyDecoded turns %40 back into '@', so the address matches the form under which codes are
    // stored.
    const QString email = query.queryItemValue(QStringLiteral("email"), QUrl::FullyDecoded);
    Json answer = Json::object();
    // A null means no code is outstanding for the address. Looking does not use the code up.
    answer["sign_in"] = lastEmailCode(email) ? Json(s(*lastEmailCode(email))) : Json(nullptr);
    answer["link"] = lastLinkCode(email) ? Json(s(*lastLinkCode(email))) : Json(nullptr);
    return Reply{200, dump(answer)};
  }
  // The session tokens the account behind an e-mail holds, so that a test can look for them where
  // they must never appear (logs, saved files).
  if (request.method == "GET" && request.path == "/__dev/tokens") {
    const QUrlQuery query(QString::fromUtf8(request.target.mid(request.path.size() + 1)));
    const QString email = query.queryItemValue(QStringLiteral("email"), QUrl::FullyDecoded);
    Json tokens = Json::array();
    for (const Account& candidate : _accounts) {
      // Accounts without an address are skipped, so a request with an empty email parameter does
      // not return their tokens.
      if (candidate.email.isEmpty() || candidate.email.compare(email, Qt::CaseInsensitive) != 0) continue;
      for (auto it = _tokens.cbegin(); it != _tokens.cend(); ++it)
        if (it.value() == candidate.id) tokens.push_back(s(it.key()));
    }
    return Reply{200, dump(Json{{"tokens", tokens}})};
  }
  return Reply{404, dump(Json{{"detail", "Not Found"}})};
}

// Resolves the bearer token to its account. On failure it returns null and fills the 401 reply; on
// success the reply argument is left untouched. A token whose account no longer exists is refused
// like an unknown one.
Account* DevBackend::_authorised(const RecordedRequest& request, Reply& failure) {
  const QByteArray header = request.header("Authorization");
  if (!header.startsWith("Bearer ")) {
    failure = Reply{401, dump(Json{{"detail", "Not authenticated"}})};
    return nullptr;
  }
  // 7 is the length of "Bearer ", including the space.
  const auto it = _tokens.constFind(QString::fromUtf8(header.mid(7)));
  Account* found = it == _tokens.cend() ? nullptr : account(*it);
  if (!found) failure = Reply{401, dump(Json{{"detail", "Invalid or expired session token."}})};
  return found;
}

DevBackend::Reply DevBackend::_api(const RecordedRequest& request, const QByteArray& method, const QByteArray& path,
                                   const QByteArray& query) {
  // An empty body counts as {}, so posts without fields need not send one. Malformed JSON becomes
  // a discarded value, and the field checks then answer 422 just as for a missing field.
  const Json body = request.body.isEmpty() ? Json::object() : Json::parse(request.body.toStdString(), nullptr, false);
  const auto ok = [](Json value = Json{{"ok", true}}, int status = 200) { return Reply{status, dump(value)}; };
  const auto error = [](int status, const char* detail) { return Reply{status, dump(Json{{"detail", detail}})}; };
  const bool isGet = method == "GET", isPost = method == "POST";

  // -- sign-in, no session token --
  if (path == "/auth/telegram/session" && isPost) {
    const QString login = randomToken(18);
    _logins.insert(login, TelegramLogin{QString(), false, QDateTime::currentDateTimeUtc().addSecs(_telegramLifetime)});
    if (_demo) {
      // Within the delay the login may have been collected, expired or approved by hand. Approving
      // it again would switch a login approved for another account to the default one, hence both
      // checks.
      QTimer::singleShot(_autoApproveMs, this, [this, login] {
        if (_logins.contains(login) && !_logins[login].approved) approveTelegramLogin(login);
      });
    }
    const QString link = origin() + QStringLiteral("/dev/telegram/") + login;
    _say(QStringLiteral("[dev-backend] Telegram login created; open %1 to approve it%2")
             .arg(link, _demo ? QStringLiteral(" (demo mode approves it in a few seconds)") : QString()));
    return ok(Json{{"token", s(login)}, {"deep_link", s(link)}, {"expires_in", _telegramLifetime}}, 201);
  }
  if (path.startsWith("/auth/telegram/session/") && isGet) {
    // 23 is the length of "/auth/telegram/session/".
    const QString login = QString::fromUtf8(QByteArray::fromPercentEncoding(path.mid(23)));
    auto it = _logins.find(login);
    if (it == _logins.end()) return error(404, "Login session not found.");
    // Expiry is tested before approval, so a login approved but polled too late still counts as
    // expired. The entry is erased, and the next poll gets a 404.
    if (QDateTime::currentDateTimeUtc() >= it->expiresAt) {
      _logins.erase(it);
      return ok(Json{{"status", "expired"}});
    }
    if (!it->approved) return ok(Json{{"status", "pending"}});
    Account* owner = account(it->accountId);
    // An approved login can be collected once: it is erased before the outcome is known, so a
    // blocked or deleted owner uses it up too. The owner is looked up first because the iterator
    // is unusable after the erase.
    _logins.erase(it);
    if (!owner) return error(404, "Login session not found.");
    if (owner->telegramBlocked) return error(403, "This Telegram account has been blocked.");
    return ok(Json{{"status", "approved"}, {"access_token", s(issueToken(owner->id))}, {"token_type", "bearer"}});
  }
  if (path == "/auth/email/request" && isPost) {
    const std::optional<QString> email = bodyText(body, "email");
    if (!email) return Reply{422, dump(missingField("email"))};
    const Account* owner = nullptr;
    for (const Account& candidate : _accounts)
      if (!candidate.email.isEmpty() && candidate.email.compare(*email, Qt::CaseInsensitive) == 0) owner = &candidate;
    if (!owner)
      return error(404,
                   "No account uses this e-mail. Sign in with Telegram first and link the address in your profile.");
    const QString code = randomDigits(6);
    // A new request for the same address, in whatever letter case, replaces the earlier code.
    _emailCodes.insert(email->toLower(), code);
    _say(QStringLiteral("[dev-backend] e-mail sign-in code for %1: %2").arg(*email, code));
    return ok();
  }
  if (path == "/auth/email/verify" && isPost) {
    const std::optional<QString> email = bodyText(body, "email");
    const std::optional<QString> code = bodyText(body, "code");
    if (!email) return Reply{422, dump(missingField("email"))};
    if (!code) return Reply{422, dump(missingField("code"))};
    const auto it = _emailCodes.constFind(email->toLower());
    // A wrong attempt leaves the stored code in place, so the client can try again with the same
    // one.
    if (it == _emailCodes.cend() || *it != *code) return error(400, "The code is wrong or has expired.");
    // The code is spent before the account lookup; if the account was deleted in the meantime, the
    // answer is 404 and a fresh code is needed.
    _emailCodes.remove(email->toLower());
    for (const Account& candidate : _accounts)
      if (candidate.email.compare(*email, Qt::CaseInsensitive) == 0)
        return ok(Json{{"access_token", s(issueToken(candidate.id))}, {"token_type", "bearer"}});
    return error(404, "No account uses this e-mail.");
  }

  // -- everything else needs a session --
  Reply failure;
  Account* me = _authorised(request, failure);
  if (!me) {
    // Without a session, known paths answer 401 and others 404. A new endpoint below must be added
    // to this list, or callers without a session would be told that it does not exist.
    const bool known = path == "/profile" || path == "/config" || path == "/referral/apply" ||
                       path.startsWith("/email/link/") || path.startsWith("/support/tickets") ||
                       path == "/account/delete" || path == "/devices/reset" || path == kAutoRenew;
    return known ? failure : error(404, "Not Found");
  }

  // Empty username and e-mail are sent as null, and so is the plan when the account has none. An
  // inactive plan is still sent in full with active set to false.
  if (path == "/profile" && isGet) {
    Json profile{{"id", s(me->id)},
                 {"display_name", s(me->displayName)},
                 {"username", me->username.isEmpty() ? Json(nullptr) : Json(s(me->username))},
                 {"email", me->email.isEmpty() ? Json(nullptr) : Json(s(me->email))},
                 {"balance_rub", me->balanceRub},
                 {"referral_code", s(me->referralCode)},
                 {"referrals_total", me->referralsTotal},
                 {"referrals_confirmed", me->referralsConfirmed},
                 {"referral_reward_rub", me->referralRewardRub}};
    if (me->hasPlan) {
      profile["plan"] = Json{{"active", me->planActive},
                             {"name", s(me->planName)},
                             {"days_left", me->daysLeft},
                             {"traffic_used_gb", me->trafficUsedGb},
                             {"traffic_limit_gb", me->trafficLimitGb},
                             {"devices_used", me->hwids.size()},
                             {"devices_limit", me->devicesLimit},
                             {"auto_renew", me->autoRenew},
                             {"expires_at", s(iso(me->expiresAt))},
                             {"daily_price_rub", me->dailyPriceRub}};
    } else {
      profile["plan"] = nullptr;
    }
    return ok(profile);
  }
  if (path == "/config" && isGet) {
    // Checked before the device id, so an account without an active plan gets 404 and registers no
    // device.
    if (!me->hasPlan || !me->planActive) return error(404, "No active subscription.");
    const QString hwid = QString::fromUtf8(request.header("x-hwid")).trimmed();
    if (hwid.isEmpty())
      return Reply{422, dump(Json{{"detail", Json::array({Json{{"loc", Json::array({"header", "x-hwid"})},
                                                               {"msg", "Field required"},
                                                               {"type", "missing"}}})}})};
    // The demo's computer slot is the first device that asks, so that its figures stay the same
    // whether they were read before or after this client registered.
    const qsizetype thisComputer = me->hwids.indexOf(kDemoThisComputer);
    // With ["demo-this-computer", "demo-phone"], a client "A" turns the list into ["A",
    // "demo-phone"] and the count stays at 2. The next unknown device finds no placeholder and is
    // appended.
    if (!me->hwids.contains(hwid) && thisComputer >= 0) me->hwids[thisComputer] = hwid;
    if (!me->hwids.contains(hwid)) {
      // Known devices skip this check and keep working at the limit. With a limit of 5, a sixth id
      // is refused.
      if (me->hwids.size() >= me->devicesLimit)
        return error(403, "Device limit reached. Reset your devices in the profile to use this one.");
      me->hwids.append(hwid);
    }
    // QUrlQuery leaves '+' as it is, while form encoding uses it for a space, and the server names
    // contain spaces. Replacing it first makes both spellings work; a literal plus has to arrive
    // as %2B.
    const QUrlQuery params(QString::fromUtf8(query).replace(u'+', QStringLiteral("%20")));
    const QString server = params.queryItemValue(QStringLiteral("server"), QUrl::FullyDecoded);
    const bool ads = params.queryItemValue(QStringLiteral("ads")) == u"block";
    _say(QStringLiteral("[dev-backend] configuration issued (server=%1, ads=%2)")
             .arg(server.isEmpty() ? QStringLiteral("auto") : server,
                  ads ? QStringLiteral("block") : QStringLiteral("allow")));
    return Reply{200, _config(*me, server, ads)};
  }
  if (path == kAutoRenew && method == "PATCH") {
    // Requires a real JSON boolean; 1 or "true" gets a 422.
    if (!body.is_object() || !body.contains("auto_renew") || !body["auto_renew"].is_boolean())
      return Reply{422, dump(missingField("auto_renew"))};
    if (!me->hasPlan) return error(404, "No active subscription.");
    me->autoRenew = body["auto_renew"].get<bool>();
    return ok(Json{{"auto_renew", me->autoRenew}});
  }
  if (path == "/referral/apply" && isPost) {
    const std::optional<QString> code = bodyText(body, "code");
    if (!code) return Reply{422, dump(missingField("code"))};
    if (*code == me->referralCode) return error(400, "You cannot apply your own referral code.");
    Account* referrer = nullptr;
    for (Account& candidate : _accounts)
      if (candidate.referralCode == *code) referrer = &candidate;
    if (!referrer) return error(404, "Referral code not found.");
    // Comes after the lookup, so an unknown code answers 404 even for an account that has already
    // used one. Once set, appliedReferralCode blocks further codes.
    if (me->appliedReferralCode) return error(409, "A referral code has already been applied to this account.");
    me->appliedReferralCode = *code;
    // The referrer's total goes up while the confirmed count stays as it was.
    referrer->referralsTotal += 1;
    return ok();
  }
  if (path == "/email/link/request" && isPost) {
    const std::optional<QString> email = bodyText(body, "email");
    if (!email) return Reply{422, dump(missingField("email"))};
    // The caller's own account is excluded, so requesting a code for the address it already has is
    // allowed.
    for (const Account& candidate : _accounts)
      if (candidate.id != me->id && candidate.email.compare(*email, Qt::CaseInsensitive) == 0)
        return error(409, "This e-mail is already linked to another account.");
    const QString code = randomDigits(6);
    // The id is stored with the code so that another account cannot verify with it. There is one
    // entry per address, and a later request replaces it, whoever makes it.
    _linkCodes.insert(email->toLower(), {me->id, code});
    _say(QStringLiteral("[dev-backend] e-mail link code for %1 (sent through Telegram): %2").arg(*email, code));
    return ok();
  }
  if (path == "/email/link/verify" && isPost) {
    const std::optional<QString> email = bodyText(body, "email");
    const std::optional<QString> code = bodyText(body, "code");
    if (!email) return Reply{422, dump(missingField("email"))};
    if (!code) return Reply{422, dump(missingField("code"))};
    // Repeated from the request step because another account may have linked the address since the
    // code was issued.
    for (const Account& candidate : _accounts)
      if (candidate.id != me->id && candidate.email.compare(*email, Qt::CaseInsensitive) == 0)
        return error(409, "This e-mail is already linked to another account.");
    const auto it = _linkCodes.constFind(email->toLower());
    // The end check has to come first, since the other two read through the iterator. A 401 here
    // refers to the code; the session token remains valid.
    if (it == _linkCodes.cend() || it->first != me->id || it->second != *code) return error(401, "Invalid code.");
    _linkCodes.remove(email->toLower());
    me->email = *email;
    return ok();
  }
  // The status is derived rather than stored: one reply is enough to make a ticket "answered". New
  // tickets are prepended, so they come before older ones.
  if (path == "/support/tickets/mine" && isGet) {
    Json tickets = Json::array();
    for (const Ticket& ticket : me->tickets) {
      Json replies = Json::array();
      for (const QString& reply : ticket.replies) replies.push_back(Json{{"body", s(reply)}, {"author", "support"}});
      tickets.push_back(Json{{"code", s(ticket.code)},
                             {"subject", s(ticket.subject)},
                             {"message", s(ticket.message)},
                             {"status", ticket.replies.isEmpty() ? "open" : "answered"},
                             {"created_at", s(iso(ticket.createdAt))},
                             {"replies", replies}});
    }
    return Reply{200, dump(Json{{"tickets", tickets}}), "application/json"};
  }
  if (path == "/support/tickets" && isPost) {
    const std::optional<QString> subject = bodyText(body, "subject");
    const std::optional<QString> message = bodyText(body, "message");
    if (!subject) return Reply{422, dump(missingField("subject"))};
    if (!message) return Reply{422, dump(missingField("message"))};
    // Measured after bodyText has trimmed the text, so surrounding blanks do not help to reach the
    // minimum.
    if (subject->size() < 3 || message->size() < 5)
      return Reply{422, dump(Json{{"detail", Json::array({Json{{"loc", Json::array({"body", "message"})},
                                                               {"msg", "String should have at least 5 characters"},
                                                               {"type", "string_too_short"}}})}})};
    Ticket ticket{QStringLiteral("OP-%1").arg(_nextTicket++), *subject, *message, {}, QDateTime::currentDateTimeUtc()};
    me->tickets.prepend(ticket);
    if (_demo) {
      const QString accountId = me->id, code = ticket.code;
      // Keeps the id and ticket code instead of pointers, because the account may be deleted or
      // moved within five seconds. If it is gone, the lookup gives null and nothing happens.
      QTimer::singleShot(5000, this, [this, accountId, code] {
        if (Account* owner = account(accountId))
          for (Ticket& t : owner->tickets)
            if (t.code == code)
              t.replies.append(QStringLiteral("Hello! This is the demo support team: we received your message."));
      });
    }
    return ok(Json{{"code", s(ticket.code)}, {"status", "open"}}, 201);
  }
  if (path == "/account/delete" && isPost) {
    // The id is copied because removeIf destroys the account that me points to; me must not be
    // used after that call. Revoking the tokens ends the account's other sessions too.
    const QString id = me->id;
    revokeTokens(id);
    _accounts.removeIf([&id](const Account& account) { return account.id == id; });
    _say(QStringLiteral("[dev-backend] account %1 deleted").arg(id));
    return ok();
  }
  // Every slot is freed, the demo placeholder included, so devices register afresh with their next
  // /config request.
  if (path == "/devices/reset" && isPost) {
    me->hwids.clear();
    return ok();
  }
  // Reached when no handler took the request. GET and POST get 404, other methods 405, whatever
  // the path.
  return error(isGet || isPost ? 404 : 405, isGet || isPost ? "Not Found" : "Method Not Allowed");
}

// Builds a sing-box configuration whose proxies point at the local listeners. It reads _proxies by
// position, so listen() must have succeeded, and a new entry in kProxies needs a matching listener
// there.
QByteArray DevBackend::_config(const Account& account, const QString& server, bool adsBlock) const {
  struct Proxy {
    const char* tag;
    const char* type;
  };
  static const Proxy kProxies[] = {{"Быстрый", "vless"},      {"Стелс § 1", "trojan"},
                                   {"Стелс § 2", "trojan"},   {"Мобильный", "hysteria2"},
                                   {"Защита", "shadowsocks"}, {"Макс Стелс § NL-1", "vless"}};
  Json options = Json::array({"Auto"});
  for (const Proxy& proxy : kProxies) options.push_back(proxy.tag);
  // Only a name from the table changes the default; an empty or unknown server leaves it at
  // "Auto".
  std::string chosen = "Auto";
  for (const Proxy& proxy : kProxies)
    if (server == QString::fromUtf8(proxy.tag)) chosen = proxy.tag;

  Json outbounds = Json::array();
  outbounds.push_back(Json{{"type", "selector"},
                           {"tag", "Select"},
                           {"outbounds", options},
                           {"default", chosen},
                           {"interrupt_exist_connections", true}});
  // Lists the proxies without "Auto", because this group is itself "Auto" and must not contain
  // itself.
  Json autoMembers = Json::array();
  for (const Proxy& proxy : kProxies) autoMembers.push_back(proxy.tag);
  outbounds.push_back(Json{{"type", "urltest"},
                           {"tag", "Auto"},
                           {"outbounds", autoMembers},
                           {"url", "https://www.gstatic.com/generate_204"},
                           {"interval", "3m"},
                           {"tolerance", 50}});
  // The last group is the hex form of the id's first six bytes, padded with zeros on the left:
  // "ab1" becomes 616231 and then 000000616231. The same account thus gets the same value each
  // time, and ids that share their first six bytes share it too.
  const std::string uuid =
      s(QStringLiteral("6f1c3b0e-5a2d-4e8b-9c7a-%1").arg(account.id.toUtf8().toHex().left(12).rightJustified(12, '0')));
  int index = 0;
  for (const Proxy& proxy : kProxies) {
    // The index advances together with the loop, so a given tag keeps the same port for as long as
    // the listeners live.
    const int port = _proxies[index++]->serverPort();
    Json outbound{{"type", proxy.type}, {"tag", proxy.tag}, {"server", "127.0.0.1"}, {"server_port", port}};
    const std::string type = proxy.type;
    if (type == "vless") {
      outbound["uuid"] = uuid;
      outbound["flow"] = "xtls-rprx-vision";
      outbound["tls"] = Json{{"enabled", true},
                             {"server_name", "www.microsoft.com"},
                             {"utls", Json{{"enabled", true}, {"fingerprint", "chrome"}}},
                             {"reality", Json{{"enabled", true},
                                              {"public_key", "jNXHt1yRo0vDuchQlIP6Z0ZvjT3KtzVI-T4E7RoLJS0"},
                                              {"short_id", "0123abcd"}}}};
    } else if (type == "trojan") {
      // Derived from the account id, so repeated requests by one account give the same password.
      outbound["password"] = "demo-" + s(account.id);
      outbound["tls"] = Json{{"enabled", true}, {"server_name", "cdn.orvex.test"}, {"insecure", false}};
      outbound["transport"] = Json{{"type", "ws"}, {"path", "/ws"}};
    } else if (type == "hysteria2") {
      outbound["password"] = "demo-" + s(account.id);
      outbound["tls"] = Json{{"enabled", true}, {"server_name", "m.orvex.test"}, {"alpn", Json::array({"h3"})}};
    } else {
      // This branch takes whatever type is left, which for the current table means shadowsocks. A
      // new type needs a branch of its own above.
      outbound["method"] = "2022-blake3-aes-128-gcm";
      outbound["password"] = "8JOcAeolsB4dhAbmOqjHBm==";
    }
    outbounds.push_back(outbound);
  }
  outbounds.push_back(Json{{"type", "direct"}, {"tag", "direct"}});
  outbounds.push_back(Json{{"type", "block"}, {"tag", "block"}});

  // Rule actions and typed DNS servers: the forms of sing-box 1.11 and later.
  Json rules = Json::array(
      {Json{{"protocol", "dns"}, {"action", "hijack-dns"}}, Json{{"ip_is_private", true}, {"outbound", "direct"}}});
  // Appended after the DNS and private-address rules, and sing-box tries rules in order, so those
  // two are considered first.
  if (adsBlock)
    rules.push_back(Json{{"domain_suffix", Json::array({"doubleclick.net", "googlesyndication.com",
                                                        "adservice.google.com", "ads.yandex.ru"})},
                         {"action", "reject"}});

  // The parts refer to each other by tag: the route and the remote DNS server use "Select", and
  // the default resolver names "local". Renaming a tag means changing each reference, or sing-box
  // will reject the configuration.
  Json config{
      {"log", Json{{"level", "info"}, {"timestamp", true}}},
      {"dns", Json{{"servers",
                    Json::array({Json{{"type", "tls"}, {"tag", "remote"}, {"server", "1.1.1.1"}, {"detour", "Select"}},
                                 Json{{"type", "local"}, {"tag", "local"}}})},
                   {"final", "remote"},
                   {"strategy", "ipv4_only"}}},
      {"inbounds",
       Json::array({Json{{"type", "mixed"}, {"tag", "mixed-in"}, {"listen", "127.0.0.1"}, {"listen_port", 2080}}})},
      {"outbounds", outbounds},
      {"route", Json{{"rules", rules},
                     {"final", "Select"},
                     {"auto_detect_interface", true},
                     {"default_domain_resolver", "local"}}}};
  return dump(config);
}

}  // namespace orvex::dev

/*
 * Turns engine and kill switch calls into JSON messages to a helper process over a local socket,
 * and the replies into results, exceptions or callbacks. Asynchronous calls share one
 * HelperConnection, which numbers its requests and wakes the waiting coroutine when a reply with
 * that number arrives; messages without a number go out as events, which HelperVpnEngine uses for
 * its log tail and exit notices. The blocking calls open a short-lived socket of their own through
 * requestNow and touch none of that shared state. The engine must subscribe before it starts a
 * tunnel, and a lost connection cancels the subscription. The platform functions at the end build
 * one engine and one connection, on first use.
 */
#include "vpn/engine/vpn_engine_helper_linux.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <cstdio>

#include "core/logging.h"
#include "core/one_shot.h"
#include "vpn/killswitch/kill_switch_plan.h"

namespace orvex {

using helper::Message;

namespace {

const QString kTag = QStringLiteral("[VpnEngineLinux]");

// The id is left out here: request() and requestNow() each add their own just before encoding.
Message requestNamed(const char* name) {
  Message request = Message::object();
  request["request"] = name;
  return request;
}

Message connectRequest(const QString& config) {
  Message request = requestNamed("connect");
  request["config"] = config.toStdString();
  return request;
}

Message engageRequest(const killswitch::Exceptions& exceptions, const QString& ownerRecord) {
  Message request = requestNamed("engage");
  request["ownerRecord"] = ownerRecord.toStdString();
  request["apiPort"] = exceptions.apiPort;
  request["apiAddresses"] = Message::array();
  // Filtering comes before the cut to kMaxApiAddresses, so addresses that are filtered out do not
  // use up places in the list.
  for (const QHostAddress& address :
       killswitch::usableAddresses(exceptions.apiAddresses).mid(0, killswitch::kMaxApiAddresses))
    request["apiAddresses"].push_back(address.toString().toStdString());
  return request;
}

// Only a JSON true under "ok" is success. No answer at all counts as a failure and is tested
// first, because the next step reads the optional.
bool answeredOk(const std::optional<Message>& answer) {
  return answer && (*answer)["ok"] == true;
}

// Empty means either no answer or an answer without a textual error, so callers can compare the
// result with a known kind without checking the answer first.
std::string errorKind(const std::optional<Message>& answer) {
  if (!answer) return {};
  const auto found = answer->find("error");
  return found != answer->end() && found->is_string() ? found->get<std::string>() : std::string();
}

}  // namespace

// One request's wait for its answer.
class HelperConnection::Pending : public OneShot {
 public:
  using OneShot::OneShot;
  // Stays empty when the deadline or a lost connection fires the shot, which is how request()
  // tells those ends from a real answer.
  std::optional<Message> answer;
};

HelperConnection::HelperConnection(QString socketPath, QObject* parent)
    : QObject(parent), _socketPath(std::move(socketPath)) {}

HelperConnection::~HelperConnection() {
  // Nobody hears of a loss that is this object's own end.
  if (_socket) {
    _socket->disconnect(this);
    _socket->abort();
  }
}

QCoro::Task<bool> HelperConnection::_ensureConnected() {
  if (connected()) co_return true;
  if (_socket) {
    _socket->disconnect(this);
    _socket->abort();
    _socket->deleteLater();
  }
  // A new connection is a new stream: half a line left from the old one must not be joined to its
  // first bytes. The old refusal goes too, or _raise() would report it for a later failure.
  _buffer = helper::LineBuffer();
  _refusal.clear();
  QPointer<QLocalSocket> socket = new QLocalSocket(this);
  _socket = socket;
  // Success, error and the 3 s deadline all fire the same latch. Which of them it was is not
  // recorded; the socket's state after the wait decides.
  auto latch = std::make_unique<OneShot>();
  OneShot* shot = latch.get();
  QObject::connect(socket, &QLocalSocket::connected, shot, &OneShot::fire);
  QObject::connect(socket, &QLocalSocket::errorOccurred, shot, &OneShot::fire);
  QTimer deadline;
  deadline.setSingleShot(true);
  QObject::connect(&deadline, &QTimer::timeout, shot, &OneShot::fire);
  deadline.start(std::chrono::seconds(3));
  socket->connectToServer(_socketPath);
  co_await waitForShot(shot);
  // The order of these tests matters. The socket is a child of this object, so a null pointer also
  // covers this object's destruction during the wait, and _socket is read only after that. A
  // socket that differs from _socket was replaced by another call meanwhile.
  if (!socket || socket != _socket || socket->state() != QLocalSocket::ConnectedState) {
    if (socket) socket->abort();
    co_return false;
  }
  // These are connected only after success, so a failed attempt does not emit lost().
  QObject::connect(socket, &QLocalSocket::readyRead, this, &HelperConnection::_onReadable);
  QObject::connect(socket, &QLocalSocket::disconnected, this, &HelperConnection::_onLost);
  co_return true;
}

// Several requests may wait at once; the id pairs each with its answer, in whatever order the
// answers come. The limit starts after connecting, which can take up to 3 s more: a 5 s limit can
// last about 8 s.
QCoro::Task<std::optional<Message>> HelperConnection::request(Message request, std::chrono::milliseconds limit) {
  QPointer<HelperConnection> self(this);
  if (!co_await _ensureConnected() || !self) co_return std::nullopt;
  const int id = _nextId++;
  request["id"] = id;
  // Being a child of the connection, it is deleted with it; the QPointers then turn null and the
  // check after the wait ends the coroutine without touching members.
  QPointer<Pending> pending = new Pending(this);
  _pending.insert(id, pending);
  QTimer deadline;
  deadline.setSingleShot(true);
  QObject::connect(&deadline, &QTimer::timeout, pending.data(), &OneShot::fire);
  deadline.start(limit);
  _socket->write(helper::encode(request));
  co_await waitForShot(pending.data());
  if (!self || !pending) co_return std::nullopt;
  std::optional<Message> answer = pending->answer;
  // Once the entry is gone, an answer that comes after the deadline finds nobody waiting and is
  // dropped in _onReadable().
  _pending.remove(id);
  pending->deleteLater();
  co_return answer;
}

void HelperConnection::_onReadable() {
  if (!_socket) return;
  // Messages are collected first and handed out after feed() has returned, so no handler runs
  // while the buffer is still being worked through.
  QList<Message> messages;
  const bool fits = _buffer.feed(_socket->readAll(), [&messages](const QByteArray& line) {
    if (std::optional<Message> message = helper::decode(line)) messages.append(std::move(*message));
  });
  // When the buffer refuses the input the connection is given up, and messages already decoded
  // from this read are not delivered.
  if (!fits) {
    _socket->abort();
    return;
  }
  for (const Message& message : std::as_const(messages)) {
    const auto id = message.find("id");
    // A message with an integer id is an answer and is never emitted as an event, even when nobody
    // waits for it any more.
    if (id != message.end() && id->is_number_integer()) {
      const QPointer<Pending> pending = _pending.value(id->get<int>());
      if (pending && !pending->fired()) {
        pending->answer = message;
        pending->fire();
      }
      continue;
    }
    // Kept for _raise(), which prefers this text to the general message about a helper that cannot
    // be reached.
    if (helper::textOf(message, "event") == QStringLiteral("refused")) _refusal = helper::textOf(message, "message");
    Q_EMIT event(message);
  }
}

// Wakes the waiting requests at once instead of letting them run to their limits; those without an
// answer return none.
void HelperConnection::_onLost() {
  for (const QPointer<Pending>& pending : std::as_const(_pending))
    if (pending) pending->fire();
  Q_EMIT lost();
}

// Blocks the calling thread. Connecting may take the smaller of the limit and 3 s, and the
// deadline starts after it: a 20 s limit can block for about 23 s.
std::optional<Message> HelperConnection::requestNow(const QString& socketPath, Message request,
                                                    std::chrono::milliseconds limit) {
  QLocalSocket socket;
  socket.connectToServer(socketPath);
  if (!socket.waitForConnected(int(std::min<qint64>(limit.count(), 3000)))) return std::nullopt;
  // A fixed id is enough, since this connection carries a single request.
  request["id"] = 1;
  socket.write(helper::encode(request));
  socket.flush();
  helper::LineBuffer buffer;
  std::optional<Message> answer;
  QDeadlineTimer deadline(limit);
  while (!answer && socket.state() == QLocalSocket::ConnectedState && !deadline.hasExpired()) {
    // Bytes already received are read before waiting, because waitForReadyRead() waits for new
    // ones. The minimum of 1 ms keeps the argument positive; -1 would mean waiting without end.
    if (!socket.bytesAvailable() && !socket.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())))) break;
    const bool fits = buffer.feed(socket.readAll(), [&answer](const QByteArray& line) {
      std::optional<Message> message = helper::decode(line);
      // Pushed events carry no id and are skipped, so the loop goes on until the answer, the
      // deadline or the end of the connection.
      if (message && message->contains("id")) answer = std::move(message);
    });
    if (!fits) break;
  }
  socket.abort();
  return answer;
}

HelperVpnEngine::HelperVpnEngine(std::shared_ptr<HelperConnection> connection, QObject* parent)
    : QObject(parent), _connection(std::move(connection)) {
  QObject::connect(_connection.get(), &HelperConnection::event, this, &HelperVpnEngine::_onEvent);
  QObject::connect(_connection.get(), &HelperConnection::lost, this, [this] {
    // The subscription belonged to the ended connection, so the next start has to ask for events
    // again.
    _subscribed = false;
    // Exit watchers hear only of a tunnel that was up. A start in progress learns of the loss from
    // its own missing answer.
    const bool wasUp = _status == engine_status::connected;
    _status = engine_status::disconnected;
    if (!wasUp) return;
    // The helper ended, and sing-box with it.
    qCWarning(lcEngine).noquote() << kTag << "the helper went away while the tunnel was up";
    // The loop runs over a copy because a callback may register another watcher. The copied
    // QPointers still turn null if a callback deletes a later receiver. The code is -1 because no
    // exit code is known here.
    const auto watchers = _exitWatchers;
    for (const auto& [receiver, onExit] : watchers)
      if (receiver) onExit(-1);
  });
}

HelperVpnEngine::~HelperVpnEngine() {
  // The connection may outlive this engine (it is shared with the kill switch).
  QObject::disconnect(_connection.get(), nullptr, this, nullptr);
}

QStringList HelperVpnEngine::logLines() const {
  if (_note.isEmpty()) return _tail;
  return QStringList{_note} + _tail;
}

void HelperVpnEngine::watchLog(QObject* receiver, std::function<void()> onChange) {
  _logWatchers.emplace_back(receiver, std::move(onChange));
}

void HelperVpnEngine::watchExit(QObject* receiver, std::function<void(int exitCode)> onExit) {
  _exitWatchers.emplace_back(receiver, std::move(onExit));
}

// Entries of deleted receivers are removed first; the copy then lets a callback add watchers
// during the loop.
void HelperVpnEngine::_logChanged() {
  std::erase_if(_logWatchers, [](const auto& watcher) { return watcher.first.isNull(); });
  const auto watchers = _logWatchers;
  for (const auto& [receiver, onChange] : watchers)
    if (receiver) onChange();
}

void HelperVpnEngine::_onEvent(const Message& event) {
  const QString name = helper::textOf(event, "event");
  if (name == QStringLiteral("log")) {
    // A reset empties the tail before the new lines are added. The tail then keeps the newest 40:
    // with 38 lines held and 5 added, the oldest 3 go.
    if (event.value("reset", false)) _tail.clear();
    const auto lines = event.find("lines");
    if (lines != event.end() && lines->is_array())
      for (const auto& line : *lines)
        if (line.is_string()) _tail.append(QString::fromStdString(line.get<std::string>()));
    while (_tail.size() > 40) _tail.removeFirst();
    _logChanged();
  } else if (name == QStringLiteral("dropped")) {
    // The old status is read before it is overwritten, and the new one is in place before any
    // watcher runs. A drop during connecting or disconnecting changes the status without calling
    // exit watchers.
    const bool wasUp = _status == engine_status::connected;
    _status = engine_status::disconnected;
    const auto code = event.find("code");
    // The range is checked on the JSON number before the conversion to int: 3000000000 does not
    // fit and is reported as -1, as is a missing code.
    const int exitCode = code != event.end() && code->is_number_integer() && *code >= INT_MIN && *code <= INT_MAX
                             ? code->get<int>()
                             : -1;
    std::erase_if(_exitWatchers, [](const auto& watcher) { return watcher.first.isNull(); });
    const auto watchers = _exitWatchers;
    if (wasUp)
      for (const auto& [receiver, onExit] : watchers)
        if (receiver) onExit(exitCode);
  }
}

QCoro::Task<bool> HelperVpnEngine::_subscribe() {
  // The flag alone is not enough: the connection must also still be open for the subscription to
  // hold.
  if (_subscribed && _connection->connected()) co_return true;
  const std::optional<Message> answer = co_await _connection->request(requestNamed("events"), std::chrono::seconds(5));
  if (!answeredOk(answer)) co_return false;
  _subscribed = true;
  // The answer brings the log lines so far, so they replace the tail rather than extend it.
  _tail.clear();
  const auto lines = answer->find("lines");
  if (lines != answer->end() && lines->is_array())
    for (const auto& line : *lines)
      if (line.is_string()) _tail.append(QString::fromStdString(line.get<std::string>()));
  _logChanged();
  co_return true;
}

// Always throws. Without an answer, a stated refusal goes before the no-helper message. An error
// kind not listed here becomes EnginePlatformError, with no text when the helper sent none.
void HelperVpnEngine::_raise(const std::optional<Message>& answer) {
  if (!answer) {
    if (!_connection->refusal().isEmpty()) throw EngineStateError(_connection->refusal());
    throw EngineStateError(helper::noHelperMessage(_connection->socketPath()));
  }
  const std::string kind = errorKind(answer);
  const QString message = helper::textOf(*answer, "message");
  if (kind == helper::kErrorInUse) throw EngineStateError(_inUseText ? _inUseText() : helper::kInUseMessage);
  if (kind == helper::kErrorCancelled) throw EngineStartCancelled();
  if (kind == helper::kErrorState) throw EngineStateError(message);
  if (kind == helper::kErrorLaunch) throw EngineLaunchError(message);
  throw EnginePlatformError(message.isEmpty() ? std::nullopt : std::optional<QString>(message));
}

QCoro::Task<> HelperVpnEngine::start(QString configJson) {
  QPointer<HelperVpnEngine> self(this);
  if (!co_await _subscribe()) {
    if (self) _raise(std::nullopt);
    co_return;
  }
  // Set before the wait, so that status() leaves it alone and a drop arriving meanwhile can be
  // noticed below.
  _status = engine_status::connecting;
  // The helper's own start limit is 15 s, after it stopped an earlier sing-box (up to 5 s more).
  const std::optional<Message> answer =
      co_await _connection->request(connectRequest(configJson), std::chrono::seconds(40));
  if (!self) co_return;
  if (answeredOk(answer)) {
    // A drop or a lost connection handled before this point has already set disconnected, and the
    // late success must not turn that back into connected.
    if (_status == engine_status::connecting) _status = engine_status::connected;
    qCDebug(lcEngine).noquote() << kTag << "tunnel up";
    co_return;
  }
  _status = engine_status::disconnected;
  _raise(answer);
}

QCoro::Task<> HelperVpnEngine::stop() {
  QPointer<HelperVpnEngine> self(this);
  // Leaving connected before the request keeps a drop caused by this stop from reaching the exit
  // watchers as an unexpected end.
  if (_status != engine_status::disconnected) _status = engine_status::disconnecting;
  co_await _connection->request(requestNamed("disconnect"), std::chrono::seconds(30));
  if (self) _status = engine_status::disconnected;
}

// Returns what the helper says, even when the stored status is kept. Without a good answer it
// returns disconnected and leaves the stored status unchanged.
QCoro::Task<QString> HelperVpnEngine::status() {
  QPointer<HelperVpnEngine> self(this);
  const std::optional<Message> answer = co_await _connection->request(requestNamed("status"), std::chrono::seconds(3));
  if (!self) co_return engine_status::disconnected;
  if (!answeredOk(answer)) {
    // A helper that is not there runs no tunnel of ours.
    co_return QString(engine_status::disconnected);
  }
  const QString state = helper::textOf(*answer, "state");
  // While a start waits for its answer the helper may already say connected.
  if (_status != engine_status::connecting) _status = state;
  co_return state;
}

namespace {
// Wraps the target in a minimal config with one outbound, whose tag is the key measureConnect()
// looks up in the answer. The config travels as text, as in connectRequest(). The limit is held
// within 100 to 10000 ms: 50 becomes 100 and 20000 becomes 10000.
Message latencyRequest(const QString& host, int port, std::chrono::milliseconds limit) {
  Message outbound = Message::object();
  outbound["type"] = "probe";
  outbound["tag"] = "probe";
  outbound["server"] = host.toStdString();
  outbound["server_port"] = port;
  Message config = Message::object();
  config["outbounds"] = Message::array({outbound});
  Message request = requestNamed("latency");
  request["config"] = config.dump();
  request["attempts"] = 1;
  request["limitMs"] = std::clamp<qint64>(qint64(limit.count()), 100, 10000);
  return request;
}
}  // namespace

QCoro::Task<std::optional<int>> HelperVpnEngine::measureConnect(QString host, int port,
                                                                std::chrono::milliseconds limit) {
  // The extra 5 s let the helper report its own timeout: a 3 s limit gives it 3000 ms while the
  // answer is awaited for 8 s.
  const std::optional<Message> answer =
      co_await _connection->request(latencyRequest(host, port, limit), limit + std::chrono::seconds(5));
  if (!answeredOk(answer)) co_return std::nullopt;
  const auto latencies = answer->find("latencies");
  if (latencies == answer->end() || !latencies->is_object()) co_return std::nullopt;
  const auto time = latencies->find("probe");
  // The range is checked before the conversion to int; a negative time or one above 600000 counts
  // as no measurement.
  if (time == latencies->end() || !time->is_number_integer() || *time < 0 || *time > 600000) co_return std::nullopt;
  co_return time->get<int>();
}

HelperKillSwitchBackend::HelperKillSwitchBackend(std::shared_ptr<HelperConnection> connection)
    : _connection(std::move(connection)) {
  // What the kill switch may promise is settled when it is built: asked once, now.
  const std::optional<Message> answer =
      HelperConnection::requestNow(_connection->socketPath(), requestNamed("status"), std::chrono::seconds(3));
  if (!answeredOk(answer))
    _reason = kNoHelperKey;
  else
    _reason = helper::textOf(*answer, "killSwitchReason");
}

// Failures of all kinds return false; only a block held by another user also leaves a log line.
QCoro::Task<bool> HelperKillSwitchBackend::engage(killswitch::Exceptions exceptions, QString ownerRecord) {
  const std::optional<Message> answer =
      co_await _connection->request(engageRequest(exceptions, ownerRecord), std::chrono::seconds(15));
  if (!answeredOk(answer) && errorKind(answer) == helper::kErrorInUse)
    qCWarning(lcVpn).noquote() << "[KillSwitch] the helper's block belongs to another user of this computer";
  co_return answeredOk(answer);
}

QCoro::Task<bool> HelperKillSwitchBackend::lift() {
  const std::optional<Message> answer = co_await _connection->request(requestNamed("lift"), std::chrono::seconds(15));
  co_return answeredOk(answer);
}

namespace {
// Shared by inspect() and inspectNow(), so both read an answer alike. The owner record is filled
// in only when a block is present; a failed request gives a default BlockFound.
killswitch::BlockFound blockIn(const std::optional<Message>& answer) {
  killswitch::BlockFound found;
  if (!answeredOk(answer)) return found;
  found.present = (*answer)["block"] == true;
  if (found.present) found.ownerRecord = helper::textOf(*answer, "ownerRecord");
  return found;
}
}  // namespace

QCoro::Task<killswitch::BlockFound> HelperKillSwitchBackend::inspect() {
  const std::optional<Message> answer = co_await _connection->request(requestNamed("status"), std::chrono::seconds(5));
  co_return blockIn(answer);
}

// Uses the shared connection only for its path, so it needs no running event loop. It can block
// for about 13 s.
bool HelperKillSwitchBackend::liftNow() {
  return answeredOk(
      HelperConnection::requestNow(_connection->socketPath(), requestNamed("lift"), std::chrono::seconds(10)));
}

killswitch::BlockFound HelperKillSwitchBackend::inspectNow() {
  return blockIn(
      HelperConnection::requestNow(_connection->socketPath(), requestNamed("status"), std::chrono::seconds(5)));
}

// Exit code 1 means the helper did not answer or reported a failure. Finding no block is a success
// and returns 0, just like removing one.
int runHelperKillSwitchRecovery(const QString& socketPath) {
  const std::optional<Message> answer =
      HelperConnection::requestNow(socketPath, requestNamed("recover"), std::chrono::seconds(20));
  if (!answer) {
    std::fprintf(stderr, "OrvexProxy: %s\n", qPrintable(helper::noHelperMessage(socketPath)));
    return 1;
  }
  if (!answeredOk(answer)) {
    const QString message = helper::textOf(*answer, "message");
    std::fprintf(stderr, "OrvexProxy: %s\n",
                 qPrintable(message.isEmpty() ? QStringLiteral("could not remove the kill switch's block.") : message));
    return 1;
  }
  if ((*answer)["lifted"] == true)
    std::fputs("OrvexProxy: the kill switch's block was removed; traffic flows normally again.\n", stdout);
  else
    std::fputs("OrvexProxy: no kill switch block is in place.\n", stdout);
  return 0;
}

namespace {
// The engine and the block share one connection, a child of the engine, which the application owns:
// both go with the application, the connection after the engine that listens to it.
struct PlatformHelper {
  PlatformHelper() {
    auto* raw = new HelperConnection(helper::clientSocketPath());
    // The deleter does nothing because the QObject parent owns the connection; a normal one would
    // delete it a second time. Copies of this pointer therefore do not keep it alive.
    connection = std::shared_ptr<HelperConnection>(raw, [](HelperConnection*) {});
    engine = new HelperVpnEngine(connection, QCoreApplication::instance());
    // Possible only now, since the engine needs the connection in its constructor. As a child it
    // is deleted after the engine's destructor body, which still disconnects from it.
    raw->setParent(engine);
  }
  std::shared_ptr<HelperConnection> connection;
  HelperVpnEngine* engine = nullptr;
};

// Built on the first call, which must come after QCoreApplication exists: without it the engine
// would get no parent to delete it.
PlatformHelper& platformHelper() {
  static PlatformHelper helper;
  return helper;
}
}  // namespace

HelperVpnEngine& platformHelperEngine() {
  return *platformHelper().engine;
}

VpnEngine& platformVpnEngine() {
  return platformHelperEngine();
}

// Each call makes a new backend, and so asks the helper for its status again and blocks meanwhile;
// the connection stays the engine's.
std::unique_ptr<KillSwitchBackend> platformKillSwitchBackend() {
  return std::make_unique<HelperKillSwitchBackend>(platformHelper().connection);
}

}  // namespace orvex

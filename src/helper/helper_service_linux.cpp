/*
 * Serves local clients over a socket and runs sing-box and the nft block for one owner at a time.
 * A connection is judged by its kernel credentials and, where possible, by pkcheck; lines that
 * arrive earlier wait in the client's queue. Each decoded line then runs as its own _handle
 * coroutine, which gets a reply from _answer and writes it. _wanted is the block asked for and
 * _engaged the one last applied; _applyBlock alone brings them together. Connect and engage set
 * the owner, and _releaseIfFree drops it. Clients can vanish during a wait, so coroutines copy the
 * Peer and look the client up again.
 */
#include "helper/helper_service_linux.h"

#include <QCoreApplication>
#include <QCoro/QCoroProcess>
#include <QCoro/QCoroTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>

#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

#include "core/async.h"
#include "core/logging.h"
#include "helper/helper_latency_linux.h"
#include "vpn/engine/singbox_config.h"

namespace orvex::helper {

namespace {

// Bounds what a connection can store before it is authorized: a 17th line is dropped without an
// answer.
constexpr qsizetype kMaxQueuedLines = 16;
// 1 << 30 is 1073741824, which fits an int, so an id within the limit converts without overflow.
constexpr int kMaxRequestId = 1 << 30;

const QString kTag = QStringLiteral("[Helper]");

Message okAnswer() {
  Message answer = Message::object();
  answer["ok"] = true;
  return answer;
}

Message errorAnswer(std::string_view kind, const QString& message) {
  Message answer = Message::object();
  answer["ok"] = false;
  answer["error"] = std::string(kind);
  answer["message"] = message.toStdString();
  return answer;
}

Message inUseAnswer() {
  return errorAnswer(kErrorInUse, kInUseMessage);
}

Message eventNamed(const char* name) {
  Message event = Message::object();
  event["event"] = name;
  return event;
}

QString refusalMessage() {
  return QStringLiteral(
      "The OrvexProxy helper serves the user at this computer's screen, and members of the group its service names; "
      "this user is neither.");
}

// The kernel supplies these credentials, so the client cannot choose them. An empty result makes
// _accept drop the connection.
std::optional<Peer> peerOf(QLocalSocket* socket) {
  const int fd = int(socket->socketDescriptor());
  if (fd < 0) return std::nullopt;
  ucred credentials{};
  socklen_t length = sizeof credentials;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 || length != sizeof credentials)
    return std::nullopt;
  Peer peer;
  peer.uid = credentials.uid;
  peer.gid = credentials.gid;
  peer.pid = credentials.pid;
  // There is room for 256 supplementary groups. With more the call fails and the list stays empty,
  // which leaves the group rule only the primary gid to look at.
  gid_t groups[256];
  socklen_t groupsLength = sizeof groups;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERGROUPS, groups, &groupsLength) == 0)
    for (socklen_t i = 0; i < groupsLength / sizeof(gid_t); ++i) peer.groups.append(groups[i]);
  // A pid can be reused, so pid and start time together identify the process from here on.
  const std::optional<quint64> started = processStartTime(peer.pid);
  // A peer that is gone already (or a pid of another namespace) cannot be checked by polkit.
  if (!started) return std::nullopt;
  peer.startTime = *started;
  return peer;
}

// Gives an empty string when the cgroup cannot be read or the process has ended meanwhile.
QString cgroupOf(const Peer& peer) {
  QFile file(QStringLiteral("/proc/%1/cgroup").arg(peer.pid));
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QString path = killswitch::cgroupV2PathIn(file.read(64 * 1024));
  // Read after the process was checked and checked again after: a pid reused in between names
  // another process's cgroup.
  return stillRuns(peer) ? path : QString();
}

}  // namespace

std::optional<quint64> processStartTime(qint64 pid) {
  // The kernel reports pid 0 for a peer it cannot name in this pid namespace.
  if (pid <= 0) return std::nullopt;
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly)) return std::nullopt;
  const QByteArray text = stat.read(4096);
  // The command name may hold blanks and parentheses: the fields start after the last ')'.
  const qsizetype close = text.lastIndexOf(')');
  if (close < 0) return std::nullopt;
  // Skipping ") " makes the state letter, field 3, the first entry, so field 22 has index 19. For
  // "812 (a (b) c) S 1 ..." the cut falls after the second ")", and the blanks in the name do not
  // shift the count.
  const QList<QByteArray> fields = text.mid(close + 2).split(' ');
  // Field 22 of the whole line is the 20th after the command name.
  if (fields.size() < 20) return std::nullopt;
  bool ok = false;
  const quint64 started = fields.at(19).toULongLong(&ok);
  return ok ? std::optional<quint64>(started) : std::nullopt;
}

// False both when the process has ended and when its pid now belongs to a process with another
// start time.
bool stillRuns(const Peer& peer) {
  const std::optional<quint64> started = processStartTime(peer.pid);
  return started && *started == peer.startTime;
}

// pkcheck takes the process as pid, start time and uid: "812,90311,1000" for pid 812 of user 1000.
// With the start time, a reused pid does not pass for the peer.
QStringList pkcheckArguments(const Peer& peer) {
  return {QStringLiteral("--action-id"), kPolkitAction, QStringLiteral("--process"),
          QStringLiteral("%1,%2,%3").arg(peer.pid).arg(peer.startTime).arg(peer.uid)};
}

PolkitAnswer polkitAnswerOf(bool finished, int exitCode) {
  // pkcheck exits with 127 when the check itself failed. That is no verdict, so mayAsk may still
  // turn to the group rule, which a plain refusal rules out.
  if (!finished || exitCode == 127) return PolkitAnswer::unusable;
  return exitCode == 0 ? PolkitAnswer::allowed : PolkitAnswer::refused;
}

// The order is the rule: root and the helper's own user pass without polkit, and a verdict from
// polkit is final either way. The group counts only when polkit is absent or unusable, so
// membership cannot overturn a refusal.
bool mayAsk(const Peer& peer, quint32 helperUid, const AccessRules& rules, PolkitAnswer polkit) {
  if (peer.uid == 0 || peer.uid == helperUid) return true;
  if (polkit == PolkitAnswer::allowed) return true;
  if (polkit == PolkitAnswer::refused) return false;
  return rules.allowedGroup && (peer.gid == *rules.allowedGroup || peer.groups.contains(*rules.allowedGroup));
}

// One connection, held in _clients from _accept until _onClosed deletes it. A window may hold
// several, each authorized and subscribed on its own.
struct HelperService::Client {
  QPointer<QLocalSocket> socket;
  Peer peer;
  bool authorized = false;
  bool subscribed = false;
  LineBuffer buffer;
  QList<QByteArray> queued;
};

HelperService::HelperService(HelperOptions options, std::unique_ptr<VpnEngineLinux> engine,
                             std::unique_ptr<NftKillSwitchBackend> killSwitch, QObject* parent)
    : QObject(parent), _options(std::move(options)), _engine(std::move(engine)), _killSwitch(std::move(killSwitch)) {
  connect(&_server, &QLocalServer::newConnection, this, &HelperService::_accept);
  _engine->watchLog(this, [this] {
    // Only the newest line is sent. A subscriber got the lines before it in the answer to its
    // events request.
    const QStringList lines = _engine->logLines();
    Message event = eventNamed("log");
    // An empty tail is a new start: the window empties its copy too.
    event["lines"] = Message::array();
    if (!lines.isEmpty()) event["lines"].push_back(lines.last().toStdString());
    event["reset"] = lines.isEmpty();
    _push(event);
  });
  // The event is pushed before _releaseIfFree, because _push needs the owner to know whom to tell.
  _engine->watchExit(this, [this](int exitCode) {
    qCWarning(lcEngine).noquote() << kTag << "sing-box stopped on its own, exit code" << exitCode;
    Message event = eventNamed("dropped");
    event["code"] = exitCode;
    _push(event);
    // The device is gone with sing-box: the block no longer names it.
    if (_wanted) startWithoutWaiting(_applyBlock(), kTag);
    _releaseIfFree();
  });
  _watchTimer.setInterval(_options.watchPeriod);
  connect(&_watchTimer, &QTimer::timeout, this, [this] { startWithoutWaiting(_watch(), kTag); });
  _idleTimer.setSingleShot(true);
  // The state is checked once more when the timer fires, so a client, tunnel or block that is
  // there by then keeps the helper running.
  connect(&_idleTimer, &QTimer::timeout, this, [this] {
    if (_clients.isEmpty() && !tunnelUp() && !blockUp()) Q_EMIT idle();
  });
}

HelperService::~HelperService() {
  for (Client* client : std::as_const(_clients)) delete client;
}

bool HelperService::listen(QString* error) {
  bool listening = false;
  // A descriptor from systemd is already bound to its path, so neither the old file nor the access
  // rights are touched in that case.
  if (_options.listenDescriptor >= 0) {
    listening = _server.listen(_options.listenDescriptor);
  } else {
    // A socket file left by a helper that crashed would make listen() fail.
    QLocalServer::removeServer(_options.socketPath);
    // Anyone may knock: who may ask is decided per connection by the kernel's credentials. A
    // helper of one user's own (the demo) serves that user alone.
    _server.setSocketOptions(::geteuid() == 0 ? QLocalServer::WorldAccessOption : QLocalServer::UserAccessOption);
    listening = _server.listen(_options.socketPath);
  }
  if (!listening && error) *error = _server.errorString();
  // The countdown starts right away, so a helper that nobody connects to ends too.
  if (listening) _checkIdle();
  return listening;
}

// Any state but disconnected counts as up, a start in progress included. Once shutDown has reset
// the engine, the answer is false.
bool HelperService::tunnelUp() const {
  return _engine && _engine->currentStatus() != engine_status::disconnected;
}

void HelperService::shutDown() {
  // The watch stops first, so that no new round of it begins during the shutdown.
  _watchTimer.stop();
  _server.close();
  // The engine's destructor ends sing-box. The block stays: it fails closed, and the next helper
  // (socket activation starts one at the window's next request) takes it over.
  _engine.reset();
}

// Callbacks and coroutines hold the socket and ask here for its client. Null means that the
// connection closed in the meantime and the old pointer must not be used.
HelperService::Client* HelperService::_clientOf(QLocalSocket* socket) const {
  for (Client* client : _clients)
    if (client->socket == socket) return client;
  return nullptr;
}

void HelperService::_accept() {
  // One newConnection signal can stand for several waiting connections, so the queue is emptied
  // each time.
  while (QLocalSocket* socket = _server.nextPendingConnection()) {
    const std::optional<Peer> peer = peerOf(socket);
    if (!peer) {
      socket->abort();
      socket->deleteLater();
      continue;
    }
    auto* client = new Client;
    client->socket = socket;
    client->peer = *peer;
    _clients.append(client);
    _idleTimer.stop();
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
      if (Client* c = _clientOf(socket)) _onReadable(c);
    });
    connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
      if (Client* c = _clientOf(socket)) _onClosed(c);
    });
    // The check starts after both signals are connected, so lines sent while it runs reach the
    // queue and a disconnect is noticed.
    startWithoutWaiting(_authorize(socket), kTag);
  }
}

QCoro::Task<> HelperService::_authorize(QPointer<QLocalSocket> socket) {
  Client* client = _clientOf(socket);
  if (!client) co_return;
  const Peer peer = client->peer;
  const quint32 helperUid = ::geteuid();
  // Stays absent when no question is put: for root and the helper's own user, and where pkcheck or
  // the system bus is missing.
  PolkitAnswer polkit = PolkitAnswer::absent;
  if (peer.uid != 0 && peer.uid != helperUid && !_options.access.pkcheckPath.isEmpty() &&
      QFileInfo(_options.access.pkcheckPath).isExecutable() && QFileInfo::exists(_options.access.systemBusSocket)) {
    QProcess check;
    check.setProcessChannelMode(QProcess::MergedChannels);
    const QStringList arguments = pkcheckArguments(peer);
    bool finished = false;
    if (co_await qCoro(&check).start(_options.access.pkcheckPath, arguments, QIODevice::ReadOnly,
                                     std::chrono::seconds(5)))
      finished = co_await qCoro(&check).waitForFinished(std::chrono::seconds(10));
    // A pkcheck that did not start or overran its 10 seconds is ended here, before its QProcess is
    // destroyed, and counts as unusable.
    if (!finished) {
      check.kill();
      check.waitForFinished(1000);
    }
    polkit = polkitAnswerOf(finished && check.exitStatus() == QProcess::NormalExit, check.exitCode());
  }
  const bool allowed = mayAsk(peer, helperUid, _options.access, polkit);
  // The connection may have closed during the waits above, which deletes the Client, so the
  // earlier pointer cannot be trusted.
  client = _clientOf(socket);
  if (!client) co_return;
  if (!allowed) {
    qCWarning(lcEngine).noquote() << kTag << "refused uid" << peer.uid << "pid" << peer.pid;
    Message event = eventNamed("refused");
    event["message"] = refusalMessage().toStdString();
    socket->write(encode(event));
    socket->flush();
    socket->disconnectFromServer();
    co_return;
  }
  client->authorized = true;
  // The queue is moved out before its lines are handled, so the loop runs over a local list and
  // does not depend on the Client staying alive.
  const QList<QByteArray> queued = std::exchange(client->queued, {});
  for (const QByteArray& line : queued) {
    const std::optional<Message> message = decode(line);
    if (message) startWithoutWaiting(_handle(socket, *message), kTag);
  }
}

void HelperService::_onReadable(Client* client) {
  QPointer<QLocalSocket> socket = client->socket;
  QList<QByteArray> lines;
  const bool fits = client->buffer.feed(socket->readAll(), [&lines](const QByteArray& line) { lines.append(line); });
  if (!fits) {
    qCWarning(lcEngine).noquote() << kTag << "a line past the limit from uid" << client->peer.uid << "; closing";
    // Aborting can emit disconnected at once, and _onClosed then deletes the client. Nothing may
    // touch it after this call.
    socket->abort();
    return;
  }
  for (const QByteArray& line : std::as_const(lines)) {
    if (!client->authorized) {
      if (client->queued.size() < kMaxQueuedLines) client->queued.append(line);
      continue;
    }
    const std::optional<Message> message = decode(line);
    if (!message) {
      socket->write(encode(errorAnswer(kErrorBadRequest, QStringLiteral("not a JSON object within the limits"))));
      continue;
    }
    startWithoutWaiting(_handle(socket, *message), kTag);
  }
}

void HelperService::_onClosed(Client* client) {
  // Copied because the client is deleted below, while the owner comparison and the coroutine still
  // need the peer.
  const Peer peer = client->peer;
  _clients.removeAll(client);
  // Deleted later and not now, since this runs inside a signal of that same socket.
  if (client->socket) client->socket->deleteLater();
  delete client;
  const bool ownerWindow = _owner && _owner->pid == peer.pid && _owner->startTime == peer.startTime;
  bool ownerStillConnected = false;
  // A window can have more than one connection, and the tunnel ends only with the last one from
  // the same process.
  for (const Client* other : std::as_const(_clients))
    ownerStillConnected =
        ownerStillConnected || (other->peer.pid == peer.pid && other->peer.startTime == peer.startTime);
  if (ownerWindow && !ownerStillConnected && tunnelUp()) {
    // The window went away (quit or crash): its tunnel ends with it, as a child of the window's
    // would. A block stays until the owner lifts it (a quit does) or the recovery flag does.
    qCDebug(lcEngine).noquote() << kTag << "the owner's window went away; stopping the tunnel";
    startWithoutWaiting(_endTunnelOf(peer), kTag);
  }
  _releaseIfFree();
  _checkIdle();
}

QCoro::Task<> HelperService::_handle(QPointer<QLocalSocket> socket, Message message) {
  Client* client = _clientOf(socket);
  if (!client) co_return;
  // An id that is missing, negative, too large or not an integer is left out of the answer; the
  // request is carried out all the same.
  std::optional<int> id;
  if (const auto found = message.find("id");
      found != message.end() && found->is_number_integer() && *found >= 0 && *found <= kMaxRequestId)
    id = found->get<int>();
  const std::optional<Request> request = requestNamed(textOf(message, "request").toStdString());
  Message answer;
  if (!request)
    answer = errorAnswer(kErrorBadRequest, QStringLiteral("unknown request"));
  else
    answer = co_await _answer(client, *request, message);
  // The client may have left while the request ran. The work stands, and only the answer is
  // dropped.
  if (!socket || socket->state() != QLocalSocket::ConnectedState) co_return;
  if (id) answer["id"] = *id;
  socket->write(encode(answer));
}

QCoro::Task<Message> HelperService::_answer(Client* client, Request request, const Message& message) {
  // Taken before any wait: the client can be deleted while a request is pending. The message stays
  // valid, as it lives in the frame of _handle, which waits for this answer.
  const Peer peer = client->peer;
  QPointer<QLocalSocket> socket = client->socket;
  switch (request) {
    case Request::version: {
      const std::optional<singbox::Version> version = co_await _engine->engineVersion();
      Message answer = okAnswer();
      answer["helper"] = QCoreApplication::applicationVersion().toStdString();
      answer["engine"] = version ? Message(version->toString().toStdString()) : Message(nullptr);
      co_return answer;
    }
    case Request::connect: {
      const QString config = textOf(message, "config");
      if (config.isEmpty()) co_return errorAnswer(kErrorBadRequest, QStringLiteral("no configuration"));
      co_return co_await _connect(peer, config);
    }
    case Request::disconnect: co_return co_await _disconnect(peer);
    case Request::status: co_return co_await _statusOf(peer);
    case Request::events: {
      // Subscribing and copying the log happen without a wait between them, so no line falls
      // between this answer and the first pushed event.
      client->subscribed = true;
      Message answer = okAnswer();
      answer["lines"] = Message::array();
      // Another user's session is none of this user's business.
      if (!_ownedByOther(peer) && _owner && _owner->uid == peer.uid)
        for (const QString& line : _engine->logLines()) answer["lines"].push_back(line.toStdString());
      co_return answer;
    }
    case Request::engage: co_return co_await _engage(peer, message);
    case Request::lift: co_return co_await _lift(peer);
    case Request::recover: co_return co_await _recover(peer);
    case Request::latency: {
      int attempts = 3;
      std::chrono::milliseconds limit(1500);
      if (const auto given = message.find("attempts"); given != message.end() && given->is_number_integer())
        attempts = std::clamp(given->get<int>(), 1, 3);
      // Values outside the range are moved to its edge and not refused: 50 becomes 100 and 60000
      // becomes 10000 milliseconds.
      if (const auto given = message.find("limitMs"); given != message.end() && given->is_number_integer())
        limit = std::chrono::milliseconds(std::clamp<qint64>(given->get<qint64>(), 100, 10000));
      co_return co_await _latency(textOf(message, "config"), attempts, limit);
    }
  }
  co_return errorAnswer(kErrorBadRequest, QStringLiteral("unknown request"));
}

// Ownership goes by uid, so a second window of the same user may take over. A recorded owner with
// neither tunnel nor block shuts nobody out.
bool HelperService::_ownedByOther(const Peer& peer) const {
  return _owner && _owner->uid != peer.uid && (tunnelUp() || blockUp());
}

void HelperService::_takeOwnership(const Peer& peer) {
  _owner = peer;
  _idleTimer.stop();
}

// Called after steps that may have ended the tunnel or the block. While either is left, the owner
// stays and other users remain locked out.
void HelperService::_releaseIfFree() {
  if (tunnelUp() || blockUp()) return;
  _owner.reset();
  _checkIdle();
}

// Starting a running timer begins its count anew, so the full idle time is counted from the latest
// call that finds the helper free.
void HelperService::_checkIdle() {
  if (!_options.idleExit) return;
  if (_clients.isEmpty() && !tunnelUp() && !blockUp())
    _idleTimer.start(*_options.idleExit);
  else
    _idleTimer.stop();
}

QCoro::Task<Message> HelperService::_statusOf(Peer peer) {
  Message answer = _status(peer);
  // The owner's window compares the record the table carries with its own: a table replaced or
  // emptied by anyone else carries another, or none.
  if (answer["block"] == true) {
    const killswitch::BlockFound found = co_await _killSwitch->inspect();
    answer["block"] = found.present;
    answer["ownerRecord"] = found.ownerRecord.toStdString();
  }
  co_return answer;
}

Message HelperService::_status(const Peer& peer) const {
  // If user 1000 has a tunnel up, user 1001 reads state disconnected and block false, with
  // inUseByOther as the only hint of the session.
  const bool other = _ownedByOther(peer);
  Message answer = okAnswer();
  answer["state"] = (other ? engine_status::disconnected : _engine->currentStatus()).toStdString();
  answer["block"] = !other && _engaged;
  answer["inUseByOther"] = other;
  answer["killSwitchReason"] = _killSwitch->unavailableReasonKey().toStdString();
  return answer;
}

void HelperService::_push(const Message& event) {
  // Without an owner there is nobody entitled to the event, and it is dropped. Otherwise it goes
  // to each subscribed connection of the owner's uid, not just to the window that started the
  // tunnel.
  if (!_owner) return;
  const QByteArray line = encode(event);
  for (Client* client : std::as_const(_clients))
    if (client->subscribed && client->authorized && client->peer.uid == _owner->uid && client->socket)
      client->socket->write(line);
}

int HelperService::_ownTunnelIndex() const {
  return engineTunnelIndex(_options.sysClassNet);
}

QCoro::Task<bool> HelperService::_applyBlock() {
  // The service may be destroyed during a wait. Every resume checks this pointer before it touches
  // a member.
  QPointer<HelperService> self(this);
  // One nft transaction at a time, each for the wish of its moment: a re-plan that started
  // before a lift must not put the table back after it.
  if (_applying) {
    // The call in progress does the work for this one in a further round. If a re-plan is under
    // way when a lift clears _wanted, its first round ends with the table in place and the second
    // removes it.
    _applyAgain = true;
    while (self && _applying) co_await QCoro::sleepFor(std::chrono::milliseconds(10));
    if (!self) co_return false;
    co_return _wanted == _engaged;
  }
  _applying = true;
  do {
    // Cleared before _wanted is read, so a call that comes in during the waits below sets it again
    // and gets its own round.
    _applyAgain = false;
    if (_wanted) {
      _killSwitch->setTunnelIndex(_engine && _engine->currentStatus() == engine_status::connected ? _ownTunnelIndex()
                                                                                                  : 0);
      // Kept for _watch, which compares the links of the moment with the ones this plan was made
      // from.
      _plannedLinks = killswitch::systemOnLinkPrefixes(_killSwitch->tunnelIndex());
      const bool ok = co_await _killSwitch->engage(_exceptions, _ownerRecord);
      if (!self) co_return false;
      // A refused replacement leaves the earlier table in force.
      if (ok) _engaged = true;
      _lastApplyFailed = !ok;
    } else if (_engaged || _liftAnyway) {
      // Cleared before the wait, so that a new lift request arriving meanwhile is not lost.
      _liftAnyway = false;
      const bool ok = co_await _killSwitch->lift();
      if (!self) co_return false;
      if (ok) _engaged = false;
      _lastApplyFailed = !ok;
    }
  } while (_applyAgain);
  _applying = false;
  // The watch runs only while a table of ours should be there. Starting it again after each change
  // also restarts its period.
  if (_engaged)
    _watchTimer.start();
  else
    _watchTimer.stop();
  // After a refused replacement _wanted and _engaged are both true, because the old table is still
  // in force. Only _lastApplyFailed tells the caller that its change did not take.
  co_return _wanted == _engaged && !_lastApplyFailed;
}

QCoro::Task<Message> HelperService::_connect(Peer peer, QString config) {
  if (_ownedByOther(peer)) co_return inUseAnswer();
  // The owner is set before the start, since _push would otherwise drop the log lines sing-box
  // writes while starting.
  _takeOwnership(peer);
  Message answer = okAnswer();
  try {
    co_await _engine->start(config);
  } catch (const EngineStartCancelled& error) {
    answer = errorAnswer(kErrorCancelled, error.message());
  } catch (const EngineStateError& error) {
    answer = errorAnswer(kErrorState, error.message());
  } catch (const EngineLaunchError& error) {
    answer = errorAnswer(kErrorLaunch, QString::fromStdString(error.what()));
  } catch (const std::exception& error) {
    answer = errorAnswer(kErrorLaunch, QString::fromStdString(error.what()));
  }
  if (answer["ok"] == true && _wanted) {
    // The device exists now: the block lets it through, by its index, before the window hears.
    if (!co_await _applyBlock()) qCWarning(lcEngine).noquote() << kTag << "could not re-plan the block for the tunnel";
  }
  // A failed start gives up ownership only if no tunnel or block remains, so a block engaged
  // earlier keeps its owner.
  if (answer["ok"] != true) _releaseIfFree();
  co_return answer;
}

QCoro::Task<Message> HelperService::_disconnect(Peer peer) {
  if (_ownedByOther(peer)) co_return inUseAnswer();
  co_await _engine->stop();
  // The block stays in force after a disconnect and is planned again without the tunnel's device.
  if (_wanted) co_await _applyBlock();
  _releaseIfFree();
  co_return okAnswer();
}

// Ends the tunnel of a window that has gone; the answer is discarded because nobody is left to
// read it.
QCoro::Task<> HelperService::_endTunnelOf(Peer peer) {
  co_await _disconnect(peer);
}

// Everything in the message is checked before a member changes, so a rejected request leaves the
// block in force as it was.
QCoro::Task<Message> HelperService::_engage(Peer peer, Message message) {
  if (_ownedByOther(peer)) co_return inUseAnswer();
  const QString reason = _killSwitch->unavailableReasonKey();
  if (!reason.isEmpty()) {
    Message answer = errorAnswer(kErrorState, QStringLiteral("The kill switch cannot be enforced here."));
    answer["reason"] = reason.toStdString();
    co_return answer;
  }
  killswitch::Exceptions exceptions;
  const auto port = message.find("apiPort");
  if (port != message.end()) {
    // 0 and 65536 are refused. A message without apiPort is accepted and leaves the default in
    // place.
    if (!port->is_number_integer() || *port < 1 || *port > 65535)
      co_return errorAnswer(kErrorBadRequest, QStringLiteral("apiPort out of range"));
    exceptions.apiPort = quint16(port->get<int>());
  }
  const auto api = message.find("apiAddresses");
  if (api != message.end() && api->is_array()) {
    QList<QHostAddress> given;
    for (const auto& item : *api) {
      // Reading stops at four times the final limit: a long list stays cheap, while unusable
      // entries can be filtered out before the cut below.
      if (given.size() >= 4 * killswitch::kMaxApiAddresses) break;
      if (item.is_string()) given.append(QHostAddress(QString::fromStdString(item.get<std::string>())));
    }
    exceptions.apiAddresses = killswitch::usableAddresses(given).mid(0, killswitch::kMaxApiAddresses);
  }
  // The record names the window that asks, or the helper writes one for it.
  const QString record = textOf(message, "ownerRecord");
  QString ownerRecord;
  if (record.isEmpty()) {
    ownerRecord = killswitch::ownerRecord(killswitch::newBlockOwner(peer.pid, peer.startTime, peer.uid));
  } else {
    const std::optional<killswitch::BlockOwner> owner = killswitch::parseOwnerRecord(record);
    // Pid, start time and uid must all match the connection's kernel credentials, so a client
    // cannot record the block under another process or user.
    if (!owner || owner->pid != peer.pid || owner->startTime != peer.startTime || !owner->uid ||
        *owner->uid != peer.uid)
      co_return errorAnswer(kErrorBadRequest, QStringLiteral("the owner record does not name the caller"));
    ownerRecord = record;
  }
  // The name servers are the system's, as the helper reads them, never the window's word.
  exceptions.resolvers = _killSwitch->systemResolvers();
  _exceptions = exceptions;
  _ownerRecord = ownerRecord;
  _killSwitch->setClient(peer.uid, cgroupOf(peer));
  _takeOwnership(peer);
  // Set only now, after the exceptions, the record and the client, as _applyBlock reads all of
  // them.
  _wanted = true;
  const bool ok = co_await _applyBlock();
  _releaseIfFree();
  Message answer = okAnswer();
  answer["ok"] = ok;
  co_return answer;
}

QCoro::Task<Message> HelperService::_lift(Peer peer) {
  if (_ownedByOther(peer)) co_return inUseAnswer();
  // Cleared before the call, so that a transaction already running sees it in its next round.
  _wanted = false;
  // A table of ours that an earlier helper left is removed too.
  _liftAnyway = true;
  const bool ok = co_await _applyBlock();
  _releaseIfFree();
  Message answer = okAnswer();
  answer["ok"] = ok;
  co_return answer;
}

QCoro::Task<Message> HelperService::_recover(Peer peer) {
  // While the owner's process runs, only root may recover. Once it has ended, any authorized user
  // can remove the block it left behind.
  if (blockUp() && _owner && peer.uid != 0 && stillRuns(*_owner)) {
    co_return errorAnswer(kErrorInUse,
                          QStringLiteral("The block belongs to a client that still runs: turn the kill switch off or "
                                         "disconnect there (root may remove it anyway)."));
  }
  // A block this helper applied is known from _engaged. Otherwise the table is looked up, which
  // also finds one left by an earlier helper.
  const bool present = _engaged || (co_await _killSwitch->inspect()).present;
  Message answer = okAnswer();
  answer["lifted"] = false;
  // Nothing to remove is a success with "lifted" false, which --lift reports as no block in place.
  if (!present) co_return answer;
  _wanted = false;
  _liftAnyway = true;
  const bool ok = co_await _applyBlock();
  if (ok) qCDebug(lcEngine).noquote() << kTag << "block removed by the recovery request of uid" << peer.uid;
  _releaseIfFree();
  answer["ok"] = ok;
  answer["lifted"] = ok;
  co_return answer;
}

// Changes neither tunnel, block nor owner, so it asks for no ownership and works during another
// user's session.
QCoro::Task<Message> HelperService::_latency(QString config, int attempts, std::chrono::milliseconds limit) {
  const QList<LatencyTarget> targets = latencyTargets(config);
  // Times are matched to targets by position, and a target without a measured time is answered
  // with null.
  const QList<std::optional<int>> times =
      co_await measureOutsideTunnel(targets, killswitch::engineMark(), attempts, limit);
  Message answer = okAnswer();
  answer["latencies"] = Message::object();
  for (qsizetype i = 0; i < targets.size(); ++i)
    answer["latencies"][targets.at(i).tag.toStdString()] = times.value(i) ? Message(*times.value(i)) : Message(nullptr);
  co_return answer;
}

QCoro::Task<> HelperService::_watch() {
  // The timer can fire while the last inspection is still waiting. A round during a transaction is
  // skipped too, since the table may be half way through a change.
  if (_watching || !_engaged || _applying) co_return;
  _watching = true;
  QPointer<HelperService> self(this);
  const killswitch::BlockFound found = co_await _killSwitch->inspect();
  if (!self) co_return;
  _watching = false;
  // Checked again after the wait: if a lift finished meanwhile, the missing table is intended and
  // must not be put back.
  if (!_engaged || !_wanted || _applying) co_return;
  // Read with the same tunnel index as the plan, so that a difference means the machine's links
  // changed and not the tunnel's device.
  const QList<killswitch::LinkPrefix> links = killswitch::systemOnLinkPrefixes(_killSwitch->tunnelIndex());
  if (!found.present) {
    qCWarning(lcEngine).noquote() << kTag << "the block was removed by something else; putting it back";
  } else if (found.ownerRecord != _ownerRecord) {
    qCWarning(lcEngine).noquote() << kTag << "the block was replaced by something else; putting ours back";
  } else if (links != _plannedLinks) {
    qCDebug(lcEngine).noquote() << kTag << "the machine's links changed; re-planning the block";
  } else {
    co_return;
  }
  // The repair goes through _applyBlock like any other change, so it waits its turn and follows
  // _wanted as it stands by then.
  co_await _applyBlock();
}

}  // namespace orvex::helper

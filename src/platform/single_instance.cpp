#include "platform/single_instance.h"

#include <QLocalSocket>

#include "core/logging.h"

namespace orvex {

namespace {
constexpr int kAnswerLimitMs = 2000;
const QByteArray kShowRequest = QByteArrayLiteral("show\n");
const QByteArray kShowAnswer = QByteArrayLiteral("ok\n");
}  // namespace

SingleInstance::SingleInstance(QString serverName, QObject* parent) : QObject(parent), _name(std::move(serverName)) {}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::claim() {
  if (_listen()) return true;
  if (_handOver()) return false;
  // Nobody answers on the name: a client that crashed left its socket behind.
  qCInfo(lcApp).noquote() << "[SingleInstance] taking over a name nobody answers on";
  QLocalServer::removeServer(_name);
  if (_listen()) return true;
  // Running without the guard beats not running at all.
  qCWarning(lcApp).noquote() << "[SingleInstance] could not listen:" << _server->errorString();
  return true;
}

bool SingleInstance::_listen() {
  _server = std::make_unique<QLocalServer>();
  // No access options: with them Qt binds elsewhere and renames the socket into place, which
  // silently replaces a running client's socket instead of failing.
  if (!_server->listen(_name)) return false;
  connect(_server.get(), &QLocalServer::newConnection, this, &SingleInstance::_onConnection);
  return true;
}

bool SingleInstance::_handOver() {
  QLocalSocket socket;
  socket.connectToServer(_name);
  if (!socket.waitForConnected(kAnswerLimitMs)) return false;
  socket.write(kShowRequest);
  socket.waitForBytesWritten(kAnswerLimitMs);
  // A client that accepts but never answers is stuck; this launch does not wait on it for ever.
  while (socket.bytesAvailable() < kShowAnswer.size()) {
    if (!socket.waitForReadyRead(kAnswerLimitMs)) return false;
  }
  const bool answered = socket.readAll().startsWith(kShowAnswer);
  if (answered) qCInfo(lcApp).noquote() << "[SingleInstance] handed over to the running client";
  return answered;
}

void SingleInstance::_onConnection() {
  while (QLocalSocket* socket = _server->nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
      // Only the first line matters; anything longer than it is not one of ours.
      if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > 64) socket->abort();
        return;
      }
      const QByteArray line = socket->readLine(64);
      if (line == kShowRequest) {
        socket->write(kShowAnswer);
        socket->flush();
        qCInfo(lcApp).noquote() << "[SingleInstance] raised by a second launch";
        Q_EMIT activationRequested();
      }
      socket->disconnectFromServer();
    });
  }
}

}  // namespace orvex

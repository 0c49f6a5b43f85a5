#include "platform/single_instance.h"

#include <QElapsedTimer>
#include <QLocalSocket>
#include <QThread>

#include <cstdio>

#include "core/logging.h"

namespace orvex {

namespace instance {

Step nextStep(bool holdsGuard, bool handedOver, bool timeUp) {
  if (holdsGuard) return Step::run;
  if (handedOver) return Step::leave;
  return timeUp ? Step::giveUp : Step::wait;
}

QString integrityName(quint32 integrityRid) {
  switch (integrityRid) {
    case 0x1000: return QStringLiteral("low");
    case 0x2000: return QStringLiteral("medium");
    case 0x3000: return QStringLiteral("high");
    case 0x4000: return QStringLiteral("system");
  }
  return QStringLiteral("il%1").arg(integrityRid);
}

WindowsNames windowsNames(const QString& userSid, quint32 session, quint32 integrityRid) {
  // Local\ is the session's own namespace; pipe names are machine-wide, so the session goes in.
  const QString level = integrityName(integrityRid);
  return {QStringLiteral("Local\\OrvexProxy-%1-%2-instance").arg(userSid, level),
          QStringLiteral("OrvexProxy-%1-%2-%3-instance").arg(userSid).arg(session).arg(level)};
}

QString windowsGuardSddl(quint32 integrityRid) {
  // Only an elevated token may name the Administrators group as owner or set a high label.
  if (integrityRid < 0x3000) return QStringLiteral("D:P(A;;GA;;;SY)(A;;GA;;;BA)");
  return QStringLiteral("O:BAD:P(A;;GA;;;SY)(A;;GA;;;BA)S:(ML;;NW;;;HI)");
}

GuardObject guardObject(bool gotHandle, bool alreadyExisted, bool accessDenied, const QString& ownerSid) {
  if (!gotHandle) return accessDenied ? GuardObject::someoneElses : GuardObject::failed;
  if (!alreadyExisted) return GuardObject::created;
  // Pre-made by the user's own unelevated program, it would be owned by the user, not the group.
  const bool administrators = ownerSid == QLatin1String("S-1-5-32-544") || ownerSid == QLatin1String("S-1-5-18");
  return administrators ? GuardObject::existing : GuardObject::someoneElses;
}

PosixPlace posixPlace(const QString& folder) {
  const QString base = folder.endsWith(u'/') ? folder : folder + u'/';
  return {folder, base + QStringLiteral("instance.lock"), base + QStringLiteral("instance")};
}

}  // namespace instance

SingleInstance::SingleInstance(std::unique_ptr<InstanceGuard> guard, SingleInstanceOptions options, QObject* parent)
    : QObject(parent), _guard(std::move(guard)), _options(options) {}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::claim() {
  if (const QString problem = _guard->setUp(); !problem.isEmpty()) {
    qCWarning(lcApp).noquote() << "[SingleInstance]" << problem;
    std::fprintf(stderr, "OrvexProxy: %s\n", problem.toLocal8Bit().constData());
    _exitCode = 1;
    return false;
  }
  QElapsedTimer waited;
  waited.start();
  bool toldWaiting = false;
  while (true) {
    const bool holds = _guard->tryHold();
    const bool handedOver = !holds && _guard->handOver(_options.answerLimit);
    const bool timeUp = std::chrono::milliseconds(waited.elapsed()) >= _options.patience;
    switch (instance::nextStep(holds, handedOver, timeUp)) {
      case instance::Step::run: return _becomeTheClient();
      case instance::Step::leave:
        qCInfo(lcApp).noquote() << "[SingleInstance] handed over to the running client";
        _exitCode = 0;
        return false;
      case instance::Step::giveUp: {
        const QString text = QStringLiteral(
            "Another copy of the app is running for this user but did not answer; this launch leaves without "
            "starting a second one.");
        qCWarning(lcApp).noquote() << "[SingleInstance]" << text;
        std::fprintf(stderr, "OrvexProxy: %s\n", text.toLocal8Bit().constData());
        _exitCode = 1;
        return false;
      }
      case instance::Step::wait:
        if (!toldWaiting)
          qCInfo(lcApp).noquote() << "[SingleInstance] the running client does not answer yet; waiting for it";
        toldWaiting = true;
        QThread::msleep(100);
        break;
    }
  }
}

bool SingleInstance::_becomeTheClient() {
  _guard->clearLeftovers();
  _server = std::make_unique<QLocalServer>();
  // No access options: with them Qt binds elsewhere on Linux and renames the socket into place.
  // Who may connect is settled by the folder the socket lives in (Linux) or by the pipe's default
  // rights (Windows); the guard itself is the lock or the mutex, never the name.
  if (!_server->listen(_guard->serverName())) {
    // The guard is held, so no second client can start; only raising this one's window is lost.
    qCWarning(lcApp).noquote() << "[SingleInstance] could not listen:" << _server->errorString();
    return true;
  }
  connect(_server.get(), &QLocalServer::newConnection, this, &SingleInstance::_onConnection);
  return true;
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
      if (line == instance::kShowRequest) {
        socket->write(instance::kShowAnswer);
        socket->flush();
        qCInfo(lcApp).noquote() << "[SingleInstance] raised by a second launch";
        Q_EMIT activationRequested();
      }
      socket->disconnectFromServer();
    });
  }
}

}  // namespace orvex

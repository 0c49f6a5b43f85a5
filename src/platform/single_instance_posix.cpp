#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

#include <sys/file.h>
#include <unistd.h>
#include <cerrno>

#include "core/logging.h"
#include "platform/private_folder.h"
#include "platform/single_instance.h"

namespace orvex {

namespace {

// The lock is an flock on a file in a folder only this user may enter: it is held for the process's
// life and released by the kernel however the process ends, so the socket beside it is removed
// only by the process that holds it.
class PosixInstanceGuard : public InstanceGuard {
 public:
  QString setUp() override {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const uint uid = ::geteuid();
    QString folderPath = private_folder::placeFor(QStringLiteral("orvexproxy"), uid, runtime,
                                                  private_folder::ownedFolder(runtime, uid), QStringLiteral("/run"));
    // Root's /run/orvexproxy is the helper's folder, open to every user for its socket: root's
    // window keeps its lock in a folder of its own inside it.
    if (folderPath == QStringLiteral("/run/orvexproxy")) folderPath = QStringLiteral("/run/orvexproxy/window");
    _place = instance::posixPlace(folderPath);
    private_folder::makeParentFolder(folderPath);
    _folder = private_folder::Folder::open(folderPath);
    if (!_folder.ok()) return _folder.error();
    _lock = _folder.openFile(QStringLiteral("instance.lock"));
    if (_lock < 0) return QStringLiteral("The lock file %1 could not be opened.").arg(_place.lock);
    return {};
  }

  ~PosixInstanceGuard() override {
    if (_lock >= 0) ::close(_lock);
  }

  bool tryHold() override {
    if (_held) return true;
    int result;
    do {
      result = ::flock(_lock, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    _held = result == 0;
    return _held;
  }

  bool handOver(std::chrono::milliseconds limit) override {
    if (!_socket || _socket->state() != QLocalSocket::ConnectedState) {
      _socket = std::make_unique<QLocalSocket>();
      _socket->connectToServer(_place.socket);
      if (!_socket->waitForConnected(int(limit.count()))) {
        _socket.reset();
        return false;
      }
      _socket->write(instance::kShowRequest);
      _socket->waitForBytesWritten(int(limit.count()));
    }
    // A client that accepts but does not answer yet may still be building its window: the same
    // connection is asked again next time rather than a new one.
    while (_socket->bytesAvailable() < qint64(sizeof instance::kShowAnswer - 1)) {
      if (!_socket->waitForReadyRead(int(limit.count()))) {
        if (_socket->state() != QLocalSocket::ConnectedState) _socket.reset();
        return false;
      }
    }
    const bool answered = _socket->readAll().startsWith(instance::kShowAnswer);
    _socket.reset();
    return answered;
  }

  QString serverName() const override { return _place.socket; }

  void clearLeftovers() override {
    // Only with the lock held: a socket left by a client that died names nobody.
    if (QFileInfo::exists(_place.socket))
      qCInfo(lcApp).noquote() << "[SingleInstance] taking over a name nobody answers on";
    QLocalServer::removeServer(_place.socket);
  }

 private:
  instance::PosixPlace _place;
  private_folder::Folder _folder;
  int _lock = -1;
  bool _held = false;
  std::unique_ptr<QLocalSocket> _socket;
};

}  // namespace

std::unique_ptr<InstanceGuard> platformInstanceGuard() {
  return std::make_unique<PosixInstanceGuard>();
}

}  // namespace orvex

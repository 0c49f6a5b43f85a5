#pragma once

#include <QHash>
#include <QLocalSocket>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "vpn/engine/helper_protocol_linux.h"
#include "vpn/engine/vpn_engine.h"
#include "vpn/killswitch/kill_switch_backend.h"

namespace orvex {

class OneShot;

// The window's one connection to orvexproxy-helper: requests with their answers, and the events
// the helper pushes. Connects on first use and again after the helper went away.
class HelperConnection : public QObject {
  Q_OBJECT

 public:
  explicit HelperConnection(QString socketPath = helper::clientSocketPath(), QObject* parent = nullptr);
  ~HelperConnection() override;

  const QString& socketPath() const { return _socketPath; }
  // The answer to `request` (its "id" is set here), or none when no helper answers in time.
  QCoro::Task<std::optional<helper::Message>> request(helper::Message request, std::chrono::milliseconds limit);
  // Why the helper closed the connection without serving it, when it said so.
  const QString& refusal() const { return _refusal; }
  bool connected() const { return _socket && _socket->state() == QLocalSocket::ConnectedState; }

  // The same request on a connection of its own, without an event loop: at quit and for the
  // recovery flag.
  static std::optional<helper::Message> requestNow(const QString& socketPath, helper::Message request,
                                                   std::chrono::milliseconds limit);

 Q_SIGNALS:
  void event(const helper::Message& event);
  // The connection ended (the helper stopped or crashed).
  void lost();

 private:
  class Pending;
  QCoro::Task<bool> _ensureConnected();
  void _onReadable();
  void _onLost();

  QString _socketPath;
  QPointer<QLocalSocket> _socket;
  helper::LineBuffer _buffer;
  QHash<int, QPointer<Pending>> _pending;
  int _nextId = 1;
  QString _refusal;
};

// The engine on Linux: sing-box runs in the helper, which this asks over its socket.
class HelperVpnEngine : public QObject, public VpnEngine {
  Q_OBJECT

 public:
  explicit HelperVpnEngine(std::shared_ptr<HelperConnection> connection, QObject* parent = nullptr);
  ~HelperVpnEngine() override;

  QCoro::Task<> start(QString configJson) override;
  QCoro::Task<> stop() override;
  QCoro::Task<QString> status() override;
  QStringList logLines() const override;
  void watchLog(QObject* receiver, std::function<void()> onChange) override;
  void watchExit(QObject* receiver, std::function<void(int exitCode)> onExit) override;
  // Measured by the helper, from a socket with the engine's mark outside the tunnel.
  QCoro::Task<std::optional<int>> measureConnect(QString host, int port, std::chrono::milliseconds limit) override;

  // The text of "In use by another user of this computer" in the window's language.
  void setInUseText(std::function<QString()> text) { _inUseText = std::move(text); }
  // A line the engine log shows above sing-box's own (the window running as root).
  void setNote(const QString& note) { _note = note; }

  HelperConnection& connection() { return *_connection; }

 private:
  QCoro::Task<bool> _subscribe();
  void _onEvent(const helper::Message& event);
  void _logChanged();
  [[noreturn]] void _raise(const std::optional<helper::Message>& answer);

  std::shared_ptr<HelperConnection> _connection;
  QString _status = engine_status::disconnected;
  QStringList _tail;
  QString _note;
  bool _subscribed = false;
  std::function<QString()> _inUseText;
  std::vector<std::pair<QPointer<QObject>, std::function<void()>>> _logWatchers;
  std::vector<std::pair<QPointer<QObject>, std::function<void(int)>>> _exitWatchers;
};

// The kill switch's block, installed by the helper for this window.
class HelperKillSwitchBackend : public KillSwitchBackend {
 public:
  static inline const QString kNoHelperKey = QStringLiteral("killswitch.unavailable.helper");

  explicit HelperKillSwitchBackend(std::shared_ptr<HelperConnection> connection);

  QString unavailableReasonKey() const override { return _reason; }
  // The owner record is the window's own (its pid, start time and uid, and a random id per
  // engage); the helper checks it against the caller and the block carries it.
  QCoro::Task<bool> engage(killswitch::Exceptions exceptions, QString ownerRecord) override;
  QCoro::Task<bool> lift() override;
  // This user's block as the helper finds it in the system; another user's is none of this one's.
  QCoro::Task<killswitch::BlockFound> inspect() override;
  bool liftNow() override;
  killswitch::BlockFound inspectNow() override;
  // The helper reads the system's name servers itself.
  QList<QHostAddress> systemResolvers() const override { return {}; }

 private:
  std::shared_ptr<HelperConnection> _connection;
  QString _reason;
};

// `OrvexProxy --disable-kill-switch` on Linux: the helper removes a block whose owner no longer
// runs (any block when root asks). Returns the process exit code.
int runHelperKillSwitchRecovery(const QString& socketPath = helper::clientSocketPath());

// The window's helper-backed engine and block, sharing one connection.
HelperVpnEngine& platformHelperEngine();

}  // namespace orvex

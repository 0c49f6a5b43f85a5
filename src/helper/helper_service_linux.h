#pragma once

#include <QList>
#include <QLocalServer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <chrono>
#include <memory>
#include <optional>

#include "vpn/engine/helper_protocol_linux.h"
#include "vpn/engine/vpn_engine_linux.h"
#include "vpn/killswitch/kill_switch_nft_linux.h"

class QLocalSocket;

namespace orvex::helper {

// Who is on the other end of a connection, as the kernel says (SO_PEERCRED), never as it claims.
struct Peer {
  quint32 uid = 0;
  quint32 gid = 0;
  qint64 pid = 0;
  // The process's start time (field 22 of /proc/<pid>/stat), so that a reused pid is not taken
  // for the process that connected.
  quint64 startTime = 0;
  QList<quint32> groups;
};

// The start time of a running process, or none when it no longer runs.
std::optional<quint64> processStartTime(qint64 pid);
// True while the process that `peer` was still runs.
bool stillRuns(const Peer& peer);

// How the helper decides who may ask.
struct AccessRules {
  // Members of this group may ask where polkit cannot be asked; none: nobody but root and the
  // helper's own user.
  std::optional<quint32> allowedGroup;
  // polkit's command-line check, at its fixed place; empty: polkit is not asked.
  QString pkcheckPath = QStringLiteral("/usr/bin/pkcheck");
  // polkit answers over the system bus: without it polkit is absent.
  QString systemBusSocket = QStringLiteral("/run/dbus/system_bus_socket");
};

inline const QString kPolkitAction = QStringLiteral("org.orvexproxy.helper.use");

// What polkit said about a peer: not asked (absent: no pkcheck or no system bus), yes, no, or it
// could not be asked (pkcheck's exit 127, or it did not finish).
enum class PolkitAnswer { absent, allowed, refused, unusable };

// pkcheck's arguments for the peer: the process by pid, start time and uid, so that a pid reused
// after the check names nobody else. No user interaction: only allow_active answers yes.
QStringList pkcheckArguments(const Peer& peer);
PolkitAnswer polkitAnswerOf(bool finished, int exitCode);
// Who may ask: root, the helper's own user, whom polkit allows, and where polkit gave no answer
// (absent or unusable) the members of the allowed group. A "no" from polkit is final.
bool mayAsk(const Peer& peer, quint32 helperUid, const AccessRules& rules, PolkitAnswer polkit);

struct HelperOptions {
  // A socket systemd handed over (socket activation), else -1 and `socketPath` is made.
  qintptr listenDescriptor = -1;
  QString socketPath;
  AccessRules access;
  // With no tunnel, no block and no connection for this long the helper exits; none: never.
  std::optional<std::chrono::milliseconds> idleExit;
  std::chrono::milliseconds watchPeriod{3000};
  QString sysClassNet = QStringLiteral("/sys/class/net");
};

// The helper's work: one engine and one block, for one user at a time.
class HelperService : public QObject {
  Q_OBJECT

 public:
  HelperService(HelperOptions options, std::unique_ptr<VpnEngineLinux> engine,
                std::unique_ptr<NftKillSwitchBackend> killSwitch, QObject* parent = nullptr);
  ~HelperService() override;

  // Listens; false with the reason in `error` when it cannot.
  bool listen(QString* error);

  bool tunnelUp() const;
  // The block is wanted or still installed.
  bool blockUp() const { return _wanted || _engaged; }

  // At the helper's exit: the tunnel ends; a block stays only while its owner's client still runs
  // (it may be reconnecting), otherwise it is lifted.
  void shutDown();

 Q_SIGNALS:
  void idle();

 private:
  struct Client;

  void _accept();
  void _onReadable(Client* client);
  void _onClosed(Client* client);
  QCoro::Task<> _authorize(QPointer<QLocalSocket> socket);
  QCoro::Task<> _handle(QPointer<QLocalSocket> socket, Message message);
  QCoro::Task<Message> _answer(Client* client, Request request, const Message& message);
  QCoro::Task<Message> _connect(Peer peer, QString config);
  QCoro::Task<Message> _disconnect(Peer peer);
  QCoro::Task<> _endTunnelOf(Peer peer);
  QCoro::Task<Message> _engage(Peer peer, Message message);
  QCoro::Task<Message> _lift(Peer peer);
  QCoro::Task<Message> _recover(Peer peer);
  QCoro::Task<Message> _latency(QString config, int attempts, std::chrono::milliseconds limit);
  QCoro::Task<> _watch();
  // Brings the table in line with `_wanted`, one transaction after another.
  QCoro::Task<bool> _applyBlock();
  void _tunnelCameUp();
  Message _status(const Peer& peer) const;
  QCoro::Task<Message> _statusOf(Peer peer);
  bool _ownedByOther(const Peer& peer) const;
  void _takeOwnership(const Peer& peer);
  void _releaseIfFree();
  void _push(const Message& event);
  void _checkIdle();
  int _ownTunnelIndex() const;
  Client* _clientOf(QLocalSocket* socket) const;

  HelperOptions _options;
  std::unique_ptr<VpnEngineLinux> _engine;
  std::unique_ptr<NftKillSwitchBackend> _killSwitch;
  QLocalServer _server;
  QList<Client*> _clients;
  std::optional<Peer> _owner;
  // The owner wants the block; it is installed.
  bool _wanted = false;
  bool _engaged = false;
  bool _applying = false;
  bool _applyAgain = false;
  bool _liftAnyway = false;
  bool _lastApplyFailed = false;
  killswitch::Exceptions _exceptions;
  // What the table carries as its comment: the owner's window, or a record the helper wrote for it.
  QString _ownerRecord;
  QTimer _watchTimer;
  QTimer _idleTimer;
  bool _watching = false;
  QList<killswitch::LinkPrefix> _plannedLinks;
};

}  // namespace orvex::helper

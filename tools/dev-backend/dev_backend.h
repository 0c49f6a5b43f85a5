#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QTcpServer;
class QTcpSocket;

namespace orvex::dev {

// One request as the stand-in received it, for tests that check what the client sent.
struct RecordedRequest {
  QByteArray method;
  QByteArray target;  // path with query, as sent
  QByteArray path;    // without query
  QList<std::pair<QByteArray, QByteArray>> headers;
  QByteArray body;
  QByteArray header(const QByteArray& name) const;
};

// How the next answer(s) of a path misbehave.
struct Fault {
  enum class Mode { respond, withhold, cut };
  Mode mode = Mode::respond;
  // With a status or a body the answer is replaced: status 200 when only a body is given,
  // an empty body when only a status is given. Without either, the normal answer is sent.
  std::optional<int> status;
  std::optional<QByteArray> body;
  QByteArray contentType = "application/json";
  QList<std::pair<QByteArray, QByteArray>> headers;  // extra response headers, e.g. Location
  int delayMs = 0;
};

struct Ticket {
  QString code;
  QString subject;
  QString message;
  QStringList replies;
  QDateTime createdAt;
};

struct Account {
  QString id;
  QString displayName;
  QString username;
  QString email;
  QString referralCode;
  int balanceRub = 0;
  int referralsTotal = 0;
  int referralsConfirmed = 0;
  int referralRewardRub = 100;
  bool hasPlan = false;
  bool planActive = false;
  QString planName;
  int daysLeft = 0;
  int trafficUsedGb = 0;
  int trafficLimitGb = 0;
  int devicesLimit = 5;
  bool autoRenew = false;
  QDateTime expiresAt;
  int dailyPriceRub = 0;
  QStringList hwids;
  std::optional<QString> appliedReferralCode;
  bool telegramBlocked = false;
  QList<Ticket> tickets;
};

// The stand-in for the service's REST backend: every endpoint the client calls, served over
// HTTP/1.1 on 127.0.0.1 with in-memory accounts, plus fault controls for tests.
class DevBackend : public QObject {
  Q_OBJECT

 public:
  static constexpr auto kDemoAccountId = "u_demo";
  static constexpr auto kFreeAccountId = "u_free";
  // Signs in through Telegram only: no e-mail address linked yet.
  static constexpr auto kTelegramAccountId = "u_tg";
  static constexpr auto kDemoEmail = "demo@orvex.test";
  static constexpr auto kFreeEmail = "free@orvex.test";

  explicit DevBackend(QObject* parent = nullptr);
  ~DevBackend() override;

  // Listens on 127.0.0.1 only; port 0 picks a free port. False when the port is taken.
  bool listen(quint16 port = 0);
  quint16 port() const;
  QString origin() const;   // http://127.0.0.1:PORT
  QString baseUrl() const;  // origin + /api/v1/app

  // Demo mode approves Telegram logins by itself after a few seconds and answers new tickets.
  // Demo mode also gives the demo account two devices registered earlier, so that its devices
  // list has rows before this machine connects.
  void setDemoMode(bool on);
  void setTelegramAutoApproveDelay(int ms) { _autoApproveMs = ms; }
  void setTelegramSessionLifetime(int seconds) { _telegramLifetime = seconds; }
  // Where console lines go (default: stdout).
  void setConsole(std::function<void(const QString&)> console) { _console = std::move(console); }

  // Queues `fault` for the next `times` requests of `path` (e.g. "/api/v1/app/profile"); a path
  // ending in "*" matches every path that starts with the rest.
  void addFault(const QString& path, Fault fault, int times = 1);
  void clearFaults() { _faults.clear(); }

  const QList<RecordedRequest>& requests() const { return _requests; }
  void clearRequests() { _requests.clear(); }

  Account* account(const QString& id);
  Account& addAccount(Account account);
  // A session token for an account, as a sign-in would issue it.
  QString issueToken(const QString& accountId);
  void revokeTokens(const QString& accountId);

  std::optional<QString> lastEmailCode(const QString& email) const;
  std::optional<QString> lastLinkCode(const QString& email) const;
  // Approves a pending Telegram login; false when unknown.
  bool approveTelegramLogin(const QString& loginToken, const QString& accountId = QString::fromLatin1(kDemoAccountId));
  // Loopback ports of the configuration's proxy endpoints (plain TCP listeners that accept).
  QList<quint16> proxyPorts() const;

 private:
  struct Connection;
  struct Reply {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    QList<std::pair<QByteArray, QByteArray>> headers;
  };
  struct TelegramLogin {
    QString accountId;
    bool approved = false;
    QDateTime expiresAt;
  };

  void _onNewConnection();
  void _onReadyRead(QTcpSocket* socket);
  void _dispatch(QPointer<QTcpSocket> socket, RecordedRequest request);
  void _write(QPointer<QTcpSocket> socket, const Reply& reply);
  Reply _route(const RecordedRequest& request);
  Reply _control(const RecordedRequest& request);
  Reply _api(const RecordedRequest& request, const QByteArray& method, const QByteArray& path, const QByteArray& query);
  Account* _authorised(const RecordedRequest& request, Reply& failure);
  QByteArray _config(const Account& account, const QString& server, bool adsBlock) const;
  void _say(const QString& line) const;

  std::unique_ptr<QTcpServer> _server;
  std::vector<std::unique_ptr<QTcpServer>> _proxies;
  QHash<QTcpSocket*, QByteArray> _buffers;
  QHash<QString, QList<Fault>> _faults;
  QList<RecordedRequest> _requests;
  QList<Account> _accounts;
  QHash<QString, QString> _tokens;  // session token -> account id
  QHash<QString, TelegramLogin> _logins;
  QHash<QString, QString> _emailCodes;                     // e-mail (lower case) -> sign-in code
  QHash<QString, std::pair<QString, QString>> _linkCodes;  // e-mail -> (account id, code)
  int _nextTicket = 1043;
  int _telegramLifetime = 600;
  int _autoApproveMs = 3000;
  bool _demo = false;
  std::function<void(const QString&)> _console;
};

}  // namespace orvex::dev

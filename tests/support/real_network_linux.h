#pragma once

// Real sing-box in network namespaces of the test's own: a client namespace (the test process
// itself, the client's engine and its real TUN), a proxy namespace (real sing-box as a
// shadowsocks 2022 server, forwarding for the client) and an "internet" namespace behind it (an
// HTTP server that answers with the caller's address, a name server that records who asks). Every
// address is a documentation range, and nothing the tunnel must carry is on the client's own link.

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QNetworkDatagram>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>

#include "support/vpn_test_support.h"

namespace orvex::test {

// The real sing-box versions the project tests against.
QStringList realSingBoxVersions();

// The binary scripts/install-singbox built for `version`, or why there is none.
struct RealSingBox {
  QString path;
  QString missing;
};
RealSingBox realSingBox(const QString& version);
// CI sets ORVEX_REQUIRE_REAL_SINGBOX=1: there a missing engine is a failure, not a skip.
bool realSingBoxRequired();

namespace real_net {
inline const QString kClientAddress = QStringLiteral("203.0.113.2");
inline const QString kClientAddress6 = QStringLiteral("2001:db8:1::2");
inline const QString kProxyAddress = QStringLiteral("203.0.113.1");
inline const QString kProxyAddress6 = QStringLiteral("2001:db8:1::1");
// The proxy's side towards the internet: what the internet sees of tunnelled traffic.
inline const QString kProxyUplink = QStringLiteral("198.51.100.1");
// A second proxy address, reached only by the client's default route.
inline const QString kRemoteProxyAddress = QStringLiteral("192.0.2.10");
inline const QString kWebAddress = QStringLiteral("198.51.100.2");
inline const QString kNameServerAddress = QStringLiteral("198.51.100.53");
// Where nothing listens: a query there is answered only when sing-box captures it.
inline const QString kDeadResolverAddress = QStringLiteral("192.0.2.53");
inline constexpr quint16 kProxyPort = 8388;
inline constexpr quint16 kRemoteProxyPort = 8389;
inline const QString kMethod = QStringLiteral("2022-blake3-aes-128-gcm");
inline const QString kPassword = QStringLiteral("8JCsPssfgS8tiRwiMlhARg==");
// The two groups of the served configuration.
inline const QString kNearGroup = QStringLiteral("Защита");
inline const QString kFarGroup = QStringLiteral("Стелс § 1");
// An outbound outside the selector whose server does not exist: its latency can only fail.
inline const QString kDeadGroup = QStringLiteral("Мобильный");
inline const QString kDeadAddress = QStringLiteral("192.0.2.99");
}  // namespace real_net

// The configuration a backend serves for this topology: two shadowsocks outbounds under "Select"
// (`selected` is its default), DNS through the tunnel to the internet's name server.
nlohmann::ordered_json realBackendConfig(const QString& selected = real_net::kNearGroup);

// A backend that serves that configuration and, as the real one does, the chosen group as the
// selector's default.
class RealBackendApi : public FakeVpnApi {
 public:
  QCoro::Task<nlohmann::ordered_json> fetchVpnConfig(bool adsBlock, std::optional<QString> serverTag) override;
};

class RealNetwork {
 public:
  struct Options {
    // A user-space switch and wire filter between client and proxy; 0: a plain veth pair.
    int oneWayDelayMs = 0;
    // A container namespace whose default route is the client's namespace, which forwards for it.
    bool container = false;
  };

  explicit RealNetwork(Options options);
  // Removes every namespace and process it made and puts the test back where it started.
  ~RealNetwork();
  RealNetwork(const RealNetwork&) = delete;
  RealNetwork& operator=(const RealNetwork&) = delete;

  // Builds it all and leaves the calling thread in the client's namespace.
  bool build(QString* error);
  // Starts real sing-box as the shadowsocks server in the proxy namespace; waits for its start.
  bool startProxy(const QString& singBox, QString* error);
  // Everything the proxy's sing-box wrote so far.
  QByteArray proxyLog();
  // A root orvexproxy-helper in the client's namespace, started into `process` as the system runs
  // it: its own root-owned settings naming `singBox`, listening at `socket`. It gets a mount
  // namespace of its own, so that nothing it does reaches the machine's: an empty /run (its socket
  // and engine folders, no system bus), a resolv.conf naming the proxy, and the stub resolvectl
  // first in /usr/sbin, where the fixed PATH of a root helper looks first. Waits for its socket.
  bool startHelper(QProcess& process, const QString& helperExe, const QString& singBox, const QString& socket,
                   QString* error);

  QString clientNamespace() const { return _prefix + QStringLiteral("-c"); }
  QString proxyNamespace() const { return _prefix + QStringLiteral("-p"); }
  QString internetNamespace() const { return _prefix + QStringLiteral("-i"); }
  QString containerNamespace() const { return _prefix + QStringLiteral("-k"); }
  const QString& folder() const { return _folderPath; }
  // A folder whose only program is a `resolvectl` that records its calls and changes nothing: put
  // first on PATH so that neither sing-box nor the client reaches a resolver outside the namespace.
  QString stubFolder() const;
  QStringList resolvectlCalls() const;

  // A command in one of the namespaces (`ip netns exec`), its exit code, or -1.
  int inNamespace(const QString& ns, const QStringList& command, QByteArray* output = nullptr) const;

  // Packets that came in from the client to the proxy's port, and to anything else (IPv4 not to
  // the proxy, IPv6 other than neighbour discovery).
  struct Counters {
    qint64 toProxyPort = -1;
    qint64 toOthers = -1;
    qint64 ipv6 = -1;
  };
  Counters counters() const;

  // Who reached the HTTP server and the name server, in order.
  const QStringList& webPeers() const { return _webPeers; }
  const QStringList& nameServerPeers() const { return _dnsPeers; }
  // A body of `size` bytes at /bytes/<size>; anything else answers "peer=<caller's address>".
  quint16 webPort() const { return 80; }

 private:
  void _serveWeb();
  void _serveDns();

  Options _options;
  QString _prefix;
  QString _linkPrefix;
  QTemporaryDir _folder;
  QString _folderPath;
  int _homeNs = -1;
  int _clientNs = -1;
  bool _made = false;
  QList<QProcess*> _processes;
  QProcess* _proxy = nullptr;
  QByteArray _proxyLog;
  QTcpServer _web;
  QUdpSocket _dns;
  QStringList _webPeers;
  QStringList _dnsPeers;
};

// The pid of a running child of `parent` whose command is `name`, or 0.
qint64 childNamed(qint64 parent, const QString& name);

// A probe run in the client's namespace: a GET of http://<web>/<path>, as root or, through
// setpriv, as another user. The body, or none when it failed within `seconds`.
std::optional<QByteArray> httpGet(const QString& path = QStringLiteral("/"), const QString& uid = {}, int seconds = 5);
// A DNS A query for `name` to server:53 over UDP from this thread's namespace: the first answer's
// address, or none when nothing came back in time.
std::optional<QString> dnsQuery(const QString& server, const QString& name, int milliseconds = 3000);
// A datagram to server:53 sent by another user; true when it could be sent and an answer came.
bool udpAnswersAs(const QString& server, const QString& uid);
// A TCP connect from this thread's namespace: 0 when it connected, else the errno it failed with
// (ETIMEDOUT after `milliseconds`).
int tcpConnect(const QString& address, quint16 port, int milliseconds = 3000);

}  // namespace orvex::test

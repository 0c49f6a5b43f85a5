/*
 * Builds a small internet out of Linux network namespaces (client, proxy, internet and, on
 * request, a container behind the client) and probes what gets through it. build() has to come
 * first: it makes the links, the packet counters at the proxy and the servers, and leaves the
 * calling thread in the client's namespace, where later sockets and child processes then start.
 * startProxy() and startHelper() add the two ends of the tunnel. The web and DNS servers run on
 * this process's own event loop, so the probes let events run while they wait. The destructor
 * takes the thread home and deletes the namespaces.
 */
#include "support/real_network_linux.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QtTest>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "support/run_command.h"

namespace orvex::test {

using nlohmann::ordered_json;
using namespace real_net;

// Spelled as realSingBox() needs them: the text is both the folder name in the cache and what the
// binary has to report.
QStringList realSingBoxVersions() {
  return {QStringLiteral("1.12.25"), QStringLiteral("1.13.2")};
}

// Looks for <cache>/<version>/sing-box and runs it once, since the path alone does not prove which
// version lies there. The answer holds either the path and no reason, or no path and a reason that
// can be shown to whoever runs the test.
RealSingBox realSingBox(const QString& version) {
  QString cache = qEnvironmentVariable("ORVEX_SINGBOX_CACHE");
  if (cache.isEmpty()) cache = QDir::homePath() + QStringLiteral("/.cache/orvexproxy/sing-box");
  const QString path = QDir(cache).filePath(version + QStringLiteral("/sing-box"));
  if (!QFileInfo(path).isExecutable())
    return {{},
            QStringLiteral("real sing-box %1 is not built (%2 is missing): scripts/install-singbox builds it, "
                           "with Go and the Go module proxy")
                .arg(version, path)};
  QProcess probe;
  probe.start(path, {QStringLiteral("version")});
  // A binary that cannot be started at all ends up here too, as waitForFinished() is then false as
  // well.
  if (!probe.waitForFinished(10000)) {
    probe.kill();
    probe.waitForFinished(1000);
    return {{}, QStringLiteral("%1 does not answer \"version\"").arg(path)};
  }
  const QByteArray first = probe.readAllStandardOutput().split('\n').value(0);
  // The whole first line has to match, so a 1.13.20 or a 1.13.2 with a suffix does not pass for
  // 1.13.2.
  if (first != "sing-box version " + version.toLatin1())
    return {{}, QStringLiteral("%1 reports \"%2\", not %3").arg(path, QString::fromUtf8(first), version)};
  return {path, {}};
}

// Only the exact value 1 counts; unset, empty or "true" all mean not required.
bool realSingBoxRequired() {
  return qEnvironmentVariable("ORVEX_REQUIRE_REAL_SINGBOX") == QStringLiteral("1");
}

// Makes a client configuration whose selector starts on `selected`, which must be the near or the
// far group: sing-box refuses a default that the selector does not list. The dead server is
// defined as an outbound but left out of the selector, so nothing in this configuration leads to
// it.
ordered_json realBackendConfig(const QString& selected) {
  auto proxy = [](const QString& tag, const QString& address, quint16 port) {
    return ordered_json{{"type", "shadowsocks"},           {"tag", tag.toStdString()},
                        {"server", address.toStdString()}, {"server_port", port},
                        {"method", kMethod.toStdString()}, {"password", kPassword.toStdString()}};
  };
  ordered_json config = ordered_json::object();
  config["log"] = {{"level", "info"}};
  // The detour sends the lookups through whichever server the selector stands on, not straight out
  // of the client.
  config["dns"] = ordered_json::parse(R"({"servers":[{"type":"udp","tag":"remote","server":"198.51.100.53",
                                          "detour":"Select"}],"final":"remote","strategy":"ipv4_only"})");
  config["outbounds"] = ordered_json::array(
      {ordered_json{{"type", "selector"},
                    {"tag", "Select"},
                    {"outbounds", {kNearGroup.toStdString(), kFarGroup.toStdString()}},
                    {"default", selected.toStdString()},
                    {"interrupt_exist_connections", true}},
       proxy(kNearGroup, kProxyAddress, kProxyPort), proxy(kFarGroup, kRemoteProxyAddress, kRemoteProxyPort),
       proxy(kDeadGroup, kDeadAddress, kProxyPort), ordered_json{{"type", "direct"}, {"tag", "direct"}}});
  // The first matching rule wins, so DNS stands before the private addresses: a query to a
  // resolver on a private address is taken over instead of being sent out directly.
  config["route"] = ordered_json::parse(R"({"rules":[{"protocol":"dns","action":"hijack-dns"},
                                            {"ip_is_private":true,"outbound":"direct"}],"final":"Select"})");
  return config;
}

// Builds the configuration anew on each call, so that the server asked for is the selector's
// default; without a tag it is the near one. The tag is read here before it is moved into the
// base's call.
QCoro::Task<ordered_json> RealBackendApi::fetchVpnConfig(bool adsBlock, std::optional<QString> serverTag) {
  config = realBackendConfig(serverTag.value_or(kNearGroup));
  // The base's answer as a named task: GCC 12 destroys a temporary of a co_await expression twice.
  auto answer = FakeVpnApi::fetchVpnConfig(adsBlock, std::move(serverTag));
  co_return co_await std::move(answer);
}

namespace {

int ip(const QStringList& arguments) {
  return runCommand(QStringLiteral("ip"), arguments);
}

// The harness's own processes end with the test, however it ends (a time-out's SIGKILL included).
void endWithTheTest(QProcess& process) {
  // Runs in the child between fork and exec, so it has to be set before start(). The signal
  // follows the thread that started the child, not just the process: start these from a thread
  // that lasts as long as the test.
  process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
}

// The caller closes the descriptor; it is negative when the namespace cannot be opened. O_CLOEXEC
// keeps it out of started programs, where it would hold the namespace alive.
int openNamespace(const QString& name) {
  return ::open(QFile::encodeName(QStringLiteral("/run/netns/") + name).constData(), O_RDONLY | O_CLOEXEC);
}

// A DNS query for `name`, type A, with `id`.
QByteArray dnsQueryPacket(quint16 id, const QString& name) {
  QByteArray packet;
  packet.append(char(id >> 8)).append(char(id & 0xff));
  // Recursion desired, one question and no other records. The length is given because the text
  // holds zero bytes, at which a plain append would stop.
  packet.append("\x01\x00\x00\x01\x00\x00\x00\x00\x00\x00", 10);
  for (const QString& label : name.split(u'.', Qt::SkipEmptyParts)) {
    // Each label follows its own length byte: "example.com" becomes 7, example, 3, com. DNS allows
    // a label 63 bytes at most, so longer ones must not be passed in.
    const QByteArray bytes = label.toLatin1();
    packet.append(char(bytes.size())).append(bytes);
  }
  // A zero length ends the name; type A and class IN follow, two bytes each.
  packet.append("\x00\x00\x01\x00\x01", 5);
  return packet;
}

}  // namespace

// Only chooses names; nothing exists on the machine until build().
RealNetwork::RealNetwork(Options options) : _options(options) {
  // Five hex digits at each draw, as the range starts at 0x10000 and ends below 0xfffff. A link
  // name such as r351a2b3c0 therefore has 10 bytes.
  const QString suffix = QString::number(QRandomGenerator::global()->bounded(0x10000, 0xfffff), 16);
  // The owner's pid in the name: namespaces of a run that was killed before it could remove them
  // are recognised by it and removed by the next run.
  _prefix = QStringLiteral("orvex-real35-%1-").arg(QCoreApplication::applicationPid()) + suffix;
  // Interface names are at most 15 bytes; these are only for the moment before their rename.
  _linkPrefix = QStringLiteral("r35") + suffix;
  _folderPath = _folder.path();
}

QString RealNetwork::stubFolder() const {
  return QDir(_folderPath).filePath(QStringLiteral("stub-bin"));
}

// One entry for each run of the stub that had arguments, oldest first, with the arguments joined
// by spaces. The stub makes the file on its first run, so no file gives an empty list.
QStringList RealNetwork::resolvectlCalls() const {
  QFile file(QDir(_folderPath).filePath(QStringLiteral("resolvectl.calls")));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

// The switch of namespace happens inside the ip process, so this thread stays where it is.
int RealNetwork::inNamespace(const QString& ns, const QStringList& command, QByteArray* output) const {
  return runCommand(QStringLiteral("ip"), QStringList{"netns", "exec", ns} + command, output);
}

namespace {
void removeNamespacesOfEndedRuns() {
  // From orvex-real35-4242-1a2b3-c this takes 4242; the namespace goes only when /proc/4242 does
  // not exist, so runs going on at the same time keep theirs. A pid that the system has given to
  // another process keeps the old namespace until a later run.
  static const QRegularExpression ours(QStringLiteral("^orvex-real35-(\\d+)-[0-9a-f]+-[cpik]$"));
  for (const QString& name : QDir(QStringLiteral("/run/netns")).entryList(QDir::Files | QDir::System)) {
    const auto match = ours.match(name);
    if (match.hasMatch() && !QFileInfo::exists(QStringLiteral("/proc/") + match.captured(1)))
      runCommand(QStringLiteral("ip"), {"netns", "delete", name});
  }
}
}  // namespace

// Needs root's rights. Stops at the first step that fails and puts the reason into `error`, which
// may be null; whatever was made by then, and a thread left in another namespace, are put right by
// the destructor.
bool RealNetwork::build(QString* error) {
  removeNamespacesOfEndedRuns();
  auto fail = [error](const QString& what) {
    if (error) *error = what;
    return false;
  };
  // A network namespace belongs to a thread, and setns() moves only the caller, hence thread-self:
  // /proc/self would name the main thread's. The descriptor stays open as the destructor's way
  // back.
  _homeNs = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
  if (_homeNs < 0) return fail(QStringLiteral("cannot open this thread's network namespace"));
  QStringList spaces{clientNamespace(), proxyNamespace(), internetNamespace()};
  if (_options.container) spaces.append(containerNamespace());
  // Set before the first namespace is added, so that the destructor also clears up after a build
  // that stopped half-way.
  _made = true;
  for (const QString& ns : spaces) {
    if (ip({"netns", "add", ns}) != 0) return fail(QStringLiteral("ip netns add %1 failed").arg(ns));
    // Loopback is down in a new namespace; the proxy's second address, put on lo below, needs it
    // up.
    ip({"-n", ns, "link", "set", "lo", "up"});
  }
  const QString c = clientNamespace(), p = proxyNamespace(), i = internetNamespace();

  // The stub resolvectl, first on PATH for everything started from here on.
  QDir().mkpath(stubFolder());
  const QString stub = QDir(stubFolder()).filePath(QStringLiteral("resolvectl"));
  QFile script(stub);
  if (!script.open(QIODevice::WriteOnly)) return fail(QStringLiteral("cannot write the stub resolvectl"));
  // The stub writes its arguments as one line and reports success, so a caller goes on as if the
  // resolver had been set, while the machine's own resolver is left alone.
  script.write(QStringLiteral("#!/bin/sh\necho \"$*\" >> '%1/resolvectl.calls'\nexit 0\n").arg(_folderPath).toUtf8());
  script.close();
  QFile::setPermissions(stub, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

  // A one-way delay of 50 makes a round trip of about 100 ms. With 0 a plain veth pair joins
  // client and proxy, and the vde tools are not needed.
  if (_options.oneWayDelayMs > 0) {
    // Two switches, one tap each, and a wire filter between them that delays each direction.
    const QString cs = QDir(_folderPath).filePath(QStringLiteral("c.sw"));
    const QString ps = QDir(_folderPath).filePath(QStringLiteral("p.sw"));
    auto daemon = [this](const QStringList& command) {
      auto* process = new QProcess;
      endWithTheTest(*process);
      process->setProcessChannelMode(QProcess::MergedChannels);
      // The switch and the filter read commands from stdin and end at its end: it stays open.
      process->start(command.first(), command.mid(1));
      // Listed before the wait, so that the destructor also deletes a process that never started.
      _processes.append(process);
      return process->waitForStarted(5000);
    };
    // Each switch runs inside its namespace so that its tap appears there. The control sockets are
    // files, which network namespaces do not separate, so the wire filter can reach both switches
    // from outside.
    if (!daemon({"ip", "netns", "exec", c, "vde_switch", "-s", cs, "-t", "c0"}) ||
        !daemon({"ip", "netns", "exec", p, "vde_switch", "-s", ps, "-t", "p0"}))
      return fail(QStringLiteral("vde_switch did not start (scripts/install-deps installs vde2)"));
    // The wire filter connects to these sockets as it starts, so both have to exist first.
    if (!QTest::qWaitFor([&] { return QFileInfo::exists(cs + "/ctl") && QFileInfo::exists(ps + "/ctl"); }, 5000))
      return fail(QStringLiteral("the vde switches made no sockets"));
    if (!daemon({"wirefilter", "-v", cs + ":" + ps, "-d", QString::number(_options.oneWayDelayMs)}))
      return fail(QStringLiteral("wirefilter did not start"));
    // The address steps below name c0 and p0, so neither may still be on its way.
    if (!QTest::qWaitFor(
            [&] {
              return ip({"-n", c, "link", "show", "c0"}) == 0 && ip({"-n", p, "link", "show", "p0"}) == 0;
            },
            5000))
      return fail(QStringLiteral("the vde taps did not appear"));
  } else {
    if (ip({"link", "add", _linkPrefix + "c0", "netns", c, "type", "veth", "peer", "name", _linkPrefix + "p0", "netns",
            p}) != 0)
      return fail(QStringLiteral("cannot make the client's veth pair"));
    // Named as the taps of the delayed link are, so that all steps below fit both kinds of link.
    ip({"-n", c, "link", "set", _linkPrefix + "c0", "name", "c0"});
    ip({"-n", p, "link", "set", _linkPrefix + "p0", "name", "p0"});
  }
  // The proxy stands in the middle: p0 faces the client, p1 the internet, whose own end is i0.
  if (ip({"link", "add", _linkPrefix + "p1", "netns", p, "type", "veth", "peer", "name", _linkPrefix + "i0", "netns",
          i}) != 0)
    return fail(QStringLiteral("cannot make the proxy's veth pair"));
  ip({"-n", p, "link", "set", _linkPrefix + "p1", "name", "p1"});
  ip({"-n", i, "link", "set", _linkPrefix + "i0", "name", "i0"});

  // The order counts: a route through a gateway is refused until its link is up and has an
  // address. nodad skips duplicate address detection, during which an IPv6 address cannot be used
  // yet. The far server is the same proxy under a second address on its loopback. The last two
  // routes lead the internet's answers back through the proxy.
  const QList<QStringList> steps{
      {"-n", c, "addr", "add", kClientAddress + "/24", "dev", "c0"},
      {"-n", c, "-6", "addr", "add", kClientAddress6 + "/64", "dev", "c0", "nodad"},
      {"-n", c, "link", "set", "c0", "up"},
      {"-n", c, "route", "add", "default", "via", kProxyAddress},
      {"-n", c, "-6", "route", "add", "default", "via", kProxyAddress6},
      {"-n", p, "addr", "add", kProxyAddress + "/24", "dev", "p0"},
      {"-n", p, "-6", "addr", "add", kProxyAddress6 + "/64", "dev", "p0", "nodad"},
      {"-n", p, "link", "set", "p0", "up"},
      {"-n", p, "addr", "add", kProxyUplink + "/24", "dev", "p1"},
      {"-n", p, "link", "set", "p1", "up"},
      {"-n", p, "addr", "add", kRemoteProxyAddress + "/32", "dev", "lo"},
      {"-n", i, "addr", "add", kWebAddress + "/24", "dev", "i0"},
      {"-n", i, "addr", "add", kNameServerAddress + "/24", "dev", "i0"},
      {"-n", i, "link", "set", "i0", "up"},
      {"-n", i, "route", "add", "203.0.113.0/24", "via", kProxyUplink},
      {"-n", i, "route", "add", "10.252.0.0/24", "via", kProxyUplink},
  };
  for (const QStringList& step : steps)
    if (ip(step) != 0) return fail(QStringLiteral("ip %1 failed").arg(step.join(u' ')));
  // The proxy forwards, so that traffic that bypasses the tunnel arrives with the client's address
  // instead of dying unseen.
  inNamespace(p, {"sysctl", "-qw", "net.ipv4.ip_forward=1"});
  // The container's net lies behind the client, so answers to it go there; without a container the
  // route is not used.
  inNamespace(p, {"ip", "route", "add", "10.252.0.0/24", "via", kClientAddress});
  // Whatever arrives from the client is counted, by kind.
  const QString observer =
      QStringLiteral(
          "table inet obs { chain pre { type filter hook prerouting priority -300; policy accept;\n"
          "iifname \"p0\" ip daddr %1 tcp dport { %2, %3 } counter comment \"proxy\"\n"
          "iifname \"p0\" ip daddr %4 tcp dport { %2, %3 } counter comment \"proxy\"\n"
          "iifname \"p0\" meta nfproto ipv4 ip daddr != { %1, %4 } counter comment \"others\"\n"
          "iifname \"p0\" meta nfproto ipv6 meta l4proto != ipv6-icmp counter comment \"ipv6\"\n}\n}\n")
          .arg(kProxyAddress)
          .arg(kProxyPort)
          .arg(kRemoteProxyPort)
          .arg(kRemoteProxyAddress);
  // The rules only count and let everything pass. A packet to one of the proxy's addresses on
  // another port, such as a DNS query, matches none of them, and ICMPv6 is left out because
  // neighbour discovery sends it without being asked.
  QFile rules(QDir(_folderPath).filePath(QStringLiteral("obs.nft")));
  if (!rules.open(QIODevice::WriteOnly)) return fail(QStringLiteral("cannot write the observer's rules"));
  rules.write(observer.toUtf8());
  rules.close();
  QByteArray refusal;
  if (inNamespace(p, {"nft", "-f", rules.fileName()}, &refusal) != 0)
    return fail(QStringLiteral("nft refused the observer: ") + QString::fromUtf8(refusal));

  if (_options.container) {
    const QString k = containerNamespace();
    if (ip({"link", "add", _linkPrefix + "kg", "netns", c, "type", "veth", "peer", "name", _linkPrefix + "k0", "netns",
            k}) != 0)
      return fail(QStringLiteral("cannot make the container's veth pair"));
    const QList<QStringList> container{
        {"-n", c, "link", "set", _linkPrefix + "kg", "name", "kgw"},
        {"-n", k, "link", "set", _linkPrefix + "k0", "name", "k0"},
        {"-n", c, "addr", "add", "10.252.0.1/24", "dev", "kgw"},
        {"-n", c, "link", "set", "kgw", "up"},
        {"-n", k, "addr", "add", "10.252.0.2/24", "dev", "k0"},
        {"-n", k, "link", "set", "k0", "up"},
        {"-n", k, "route", "add", "default", "via", "10.252.0.1"},
    };
    for (const QStringList& step : container)
      if (ip(step) != 0) return fail(QStringLiteral("ip %1 failed").arg(step.join(u' ')));
    // The client is the container's router: without forwarding, the container's packets would end
    // at kgw.
    inNamespace(c, {"sysctl", "-qw", "net.ipv4.ip_forward=1"});
  }

  // The internet's servers are made while this thread is in its namespace; they stay there.
  const int internetNs = openNamespace(i);
  // Stays open for the object's life, unlike the internet's descriptor, which is needed only for
  // the visit below.
  _clientNs = openNamespace(c);
  if (internetNs < 0 || _clientNs < 0) return fail(QStringLiteral("cannot open the namespaces"));
  if (::setns(internetNs, CLONE_NEWNET) != 0) return fail(QStringLiteral("cannot enter the internet's namespace"));
  // A socket keeps the namespace it was created in, and listen() and bind() create theirs here.
  // The result is looked at only after the thread has moved on to the client's namespace.
  const bool listening = _web.listen(QHostAddress(kWebAddress), 80) && _dns.bind(QHostAddress(kNameServerAddress), 53);
  ::close(internetNs);
  if (::setns(_clientNs, CLONE_NEWNET) != 0) return fail(QStringLiteral("cannot enter the client's namespace"));
  if (!listening) return fail(QStringLiteral("the internet's servers could not listen"));
  _serveWeb();
  _serveDns();
  // Changes the whole test process, and with it the programs started from now on that inherit its
  // environment. startHelper() sets a PATH of its own and brings the stub in another way.
  qputenv("PATH", (stubFolder() + u':' + qEnvironmentVariable("PATH")).toLocal8Bit());
  return true;
}

// Starts the helper in this thread's network namespace, the client's after build(), with mounts of
// its own, and returns once its socket exists. `process` stays the caller's to end: the destructor
// does not know it. The socket has to lie outside /run, which the helper sees as an empty folder
// of its own, so the test would never see a socket made there.
bool RealNetwork::startHelper(QProcess& process, const QString& helperExe, const QString& singBox,
                              const QString& socket, QString* error) {
  auto fail = [error](const QString& what) {
    if (error) *error = what;
    return false;
  };
  static int helpers = 0;
  ++helpers;
  // The folder is root's alone, as the helper demands of its settings and of the sing-box they name.
  const QString config = QDir(_folderPath).filePath(QStringLiteral("helper-%1.conf").arg(helpers));
  QFile file(config);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return fail(QStringLiteral("cannot write ") + config);
  file.write("sing-box = " + QFile::encodeName(singBox) + '\n');
  file.close();
  const QString resolvConf = QDir(_folderPath).filePath(QStringLiteral("resolv.conf"));
  QFile conf(resolvConf);
  if (!conf.open(QIODevice::WriteOnly | QIODevice::Truncate)) return fail(QStringLiteral("cannot write ") + resolvConf);
  // The helper finds the proxy's near address as the system resolver, whatever the machine itself
  // uses.
  conf.write("nameserver " + kProxyAddress.toLatin1() + '\n');
  conf.close();
  // resolv.conf may be a link into /run: its target is made in the new /run before the bind.
  const QString mounts = QStringLiteral(
      "set -e\n"
      "mount -t overlay overlay -o \"lowerdir=$1:/usr/sbin\" /usr/sbin\n"
      "mount -t tmpfs -o mode=0755 tmpfs /run\n"
      "target=$(readlink -m /etc/resolv.conf)\n"
      "mkdir -p \"${target%/*}\"\n"
      "[ -e \"$target\" ] || : > \"$target\"\n"
      "mount --bind \"$2\" \"$target\"\n"
      "shift 2\n"
      "exec \"$@\"\n");
  QProcessEnvironment environment;
  environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("orvex.*.debug=true"));
  // The mounts lay the stub folder over /usr/sbin, which comes first here, so a resolvectl looked
  // up by name is the stub.
  environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/sbin:/usr/bin:/sbin:/bin"));
  process.setProcessEnvironment(environment);
  process.setProcessChannelMode(QProcess::ForwardedChannels);
  endWithTheTest(process);
  // A socket left by an earlier helper would end the wait below before the new one listens.
  QFile::remove(socket);
  // The second "sh" is the script's $0, the stub folder $1 and resolv.conf $2. After "shift 2" the
  // helper's command line is left, and exec puts it in the shell's place, so `process` is the
  // helper itself and signals reach it. Private propagation keeps the mounts from showing on the
  // machine.
  const QStringList arguments{"--mount",    "--propagation", "private", "--",       "sh",   "-c",       mounts, "sh",
                              stubFolder(), resolvConf,      helperExe, "--socket", socket, "--config", config};
  process.start(QStringLiteral("unshare"), arguments);
  if (!process.waitForStarted(5000)) return fail(QStringLiteral("unshare did not start (util-linux)"));
  // An early exit ends the wait at once. The state is checked again afterwards, because a helper
  // can make its socket and then die.
  if (!QTest::qWaitFor([&] { return QFileInfo::exists(socket) || process.state() != QProcess::Running; }, 10000) ||
      process.state() != QProcess::Running)
    return fail(QStringLiteral("the helper did not come up (exit code %1)").arg(process.exitCode()));
  return true;
}

// Finds a direct child by its command name through /proc; 0 when there is none. Zombies do not
// count, so a child that has ended but was not yet collected is not found. The kernel cuts the
// name to 15 bytes, so `name` must not be longer.
qint64 childNamed(qint64 parent, const QString& name) {
  for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
    bool isPid = false;
    const qint64 pid = entry.toLongLong(&isPid);
    if (!isPid) continue;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    // A process can end between the listing and this open; it is simply passed over.
    if (!stat.open(QIODevice::ReadOnly)) continue;
    // pid (comm) state ppid ...: the command may hold spaces and parentheses.
    const QByteArray line = stat.readAll();
    // From the first "(" to the last ")": "42 (a) b) S 7" gives the name "a) b", and the rest then
    // starts with the state S and the parent 7.
    const qsizetype open = line.indexOf('('), close = line.lastIndexOf(')');
    if (open < 0 || close < open) continue;
    const QList<QByteArray> rest = line.mid(close + 2).split(' ');
    if (rest.size() < 2 || rest.at(0) == "Z" || rest.at(1).toLongLong() != parent) continue;
    if (QString::fromUtf8(line.mid(open + 1, close - open - 1)) == name) return pid;
  }
  return 0;
}

// Runs one sing-box in the proxy's namespace for both servers, which differ only in their port;
// listening on "::" serves all of the proxy's addresses. Needs build() first, for the namespace
// and the folder, and returns once the log says that it has started.
bool RealNetwork::startProxy(const QString& singBox, QString* error) {
  const QString server = QStringLiteral(R"({"log":{"level":"info"},"inbounds":[
      {"type":"shadowsocks","tag":"ss-near","listen":"::","listen_port":%1,"method":"%3","password":"%4"},
      {"type":"shadowsocks","tag":"ss-far","listen":"::","listen_port":%2,"method":"%3","password":"%4"}],
      "outbounds":[{"type":"direct","tag":"direct"}]})")
                             .arg(kProxyPort)
                             .arg(kRemoteProxyPort)
                             .arg(kMethod, kPassword);
  const QString path = QDir(_folderPath).filePath(QStringLiteral("server.json"));
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) {
    if (error) *error = QStringLiteral("cannot write the server's configuration");
    return false;
  }
  file.write(server.toUtf8());
  file.close();
  _proxy = new QProcess;
  endWithTheTest(*_proxy);
  _processes.append(_proxy);
  _proxy->setProcessChannelMode(QProcess::MergedChannels);
  _proxy->start(QStringLiteral("ip"),
                {"netns", "exec", proxyNamespace(), singBox, "run", "-c", path, "--disable-color"});
  // The wait also ends when the process does, so that a refused configuration does not cost the
  // full 10 seconds; the log is therefore asked again below.
  const bool started = QTest::qWaitFor(
      [&] { return proxyLog().contains("sing-box started") || _proxy->state() == QProcess::NotRunning; }, 10000);
  if (!started || !proxyLog().contains("sing-box started")) {
    if (error) *error = QStringLiteral("the proxy's sing-box did not start: ") + QString::fromUtf8(proxyLog());
    return false;
  }
  return true;
}

// Reading empties the process's buffer, so the pieces are gathered here: each call gives the whole
// log so far, and different callers do not take lines from one another.
QByteArray RealNetwork::proxyLog() {
  if (_proxy) _proxyLog += _proxy->readAll();
  return _proxyLog;
}

RealNetwork::Counters RealNetwork::counters() const {
  QByteArray listing;
  Counters counters;
  // When nft gives no listing, the default Counters go back untouched; the zeros are set only once
  // there is something to count.
  if (inNamespace(proxyNamespace(), {"nft", "list", "table", "inet", "obs"}, &listing) != 0) return counters;
  static const QRegularExpression rule(QStringLiteral("packets (\\d+) bytes \\d+ comment \"(\\w+)\""));
  counters = {0, 0, 0};
  for (auto match = rule.globalMatch(QString::fromUtf8(listing)); match.hasNext();) {
    const auto found = match.next();
    const qint64 packets = found.captured(1).toLongLong();
    // Added up, because two rules carry the comment "proxy": 12 packets to the near address and 3
    // to the far one give 15. These are packets, not connections.
    if (found.captured(2) == QStringLiteral("proxy")) counters.toProxyPort += packets;
    if (found.captured(2) == QStringLiteral("others")) counters.toOthers += packets;
    if (found.captured(2) == QStringLiteral("ipv6")) counters.ipv6 += packets;
  }
  return counters;
}

// Answers a GET with the address it came from, or with a body of the size asked for under /bytes/,
// and notes each peer in _webPeers.
void RealNetwork::_serveWeb() {
  QObject::connect(&_web, &QTcpServer::newConnection, &_web, [this] {
    while (QTcpSocket* peer = _web.nextPendingConnection()) {
      QObject::connect(peer, &QTcpSocket::disconnected, peer, &QObject::deleteLater);
      // A request can arrive in pieces, so they are gathered until the blank line that ends the
      // headers.
      auto request = std::make_shared<QByteArray>();
      QObject::connect(peer, &QTcpSocket::readyRead, peer, [this, peer, request] {
        *request += peer->readAll();
        if (!request->contains("\r\n\r\n")) return;
        // The second word of the request line: "GET /ip HTTP/1.0" gives "/ip", and a line without
        // a second word gives an empty path.
        const QByteArray path = request->split(' ').value(1);
        const QString who = QHostAddress(peer->peerAddress().toIPv4Address()).toString();
        // Traffic that came through the proxy's sing-box shows the proxy's uplink address; traffic
        // that was merely forwarded still shows the address it set out with.
        _webPeers.append(who);
        if (path.startsWith("/bytes/")) {
          // A large body, written as the socket drains so that memory stays flat.
          auto left = std::make_shared<qint64>(path.mid(7).toLongLong());
          // For "/bytes/1048576" this announces 1048576 bytes, which pump() sends as four chunks;
          // text that is no number counts as 0.
          peer->write("HTTP/1.0 200 OK\r\nContent-Length: " + QByteArray::number(*left) + "\r\n\r\n");
          static const QByteArray chunk(256 * 1024, 'x');
          // Fills the socket's buffer to about 1 MiB (4 chunks of 256 KiB) and is called again
          // each time some of it has gone out. It closes only when nothing is left to queue and
          // the buffer is empty; with a size of 0 that is after the headers have left.
          auto pump = [peer, left] {
            while (*left > 0 && peer->bytesToWrite() < 4 * chunk.size()) {
              const qint64 n = std::min<qint64>(*left, chunk.size());
              peer->write(chunk.constData(), n);
              *left -= n;
            }
            if (*left == 0 && peer->bytesToWrite() == 0) peer->disconnectFromHost();
          };
          QObject::connect(peer, &QTcpSocket::bytesWritten, peer, pump);
          pump();
          return;
        }
        const QByteArray body = "peer=" + who.toLatin1();
        peer->write("HTTP/1.0 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
        // Sends what is still queued before it closes. The close matters: httpGet() reads until
        // the stream ends.
        peer->disconnectFromHost();
      });
    }
  });
}

void RealNetwork::_serveDns() {
  // Answers every A query with the web server's address, and notes who asked.
  QObject::connect(&_dns, &QUdpSocket::readyRead, &_dns, [this] {
    while (_dns.hasPendingDatagrams()) {
      const QNetworkDatagram query = _dns.receiveDatagram(1500);
      _dnsPeers.append(QHostAddress(query.senderAddress().toIPv4Address()).toString());
      const QByteArray q = query.data();
      // A header of 12 bytes and the shortest possible question of 5 make 17. Anything shorter
      // gets no answer, though its sender has already been noted.
      if (q.size() < 17) continue;
      // The asker's id goes back unchanged, as dnsQuery() drops replies that carry another one.
      QByteArray answer = q.left(2);
      answer.append("\x81\x80\x00\x01\x00\x01\x00\x00\x00\x00", 10);
      answer.append(q.mid(12));
      // A pointer to the name at offset 12, just behind the header, then type A, class IN, a
      // lifetime of 60 seconds and the length 4 of the address that follows.
      answer.append("\xc0\x0c\x00\x01\x00\x01\x00\x00\x00\x3c\x00\x04", 12);
      const quint32 address = QHostAddress(kWebAddress).toIPv4Address();
      for (int shift = 24; shift >= 0; shift -= 8) answer.append(char((address >> shift) & 0xff));
      _dns.writeDatagram(answer, query.senderAddress(), quint16(query.senderPort()));
    }
  });
}

RealNetwork::~RealNetwork() {
  // The processes end before the namespaces are deleted: deleting removes only the name, and a
  // namespace lives on while a process, socket or descriptor holds it.
  for (QProcess* process : _processes) {
    if (process->state() != QProcess::NotRunning) {
      process->terminate();
      if (!process->waitForFinished(5000)) {
        process->kill();
        process->waitForFinished(2000);
      }
    }
    delete process;
  }
  _web.close();
  _dns.close();
  // Takes the thread back to where build() found it, so that what runs next in this process is not
  // in the client's namespace. This has to be the thread that called build().
  if (_homeNs >= 0) {
    ::setns(_homeNs, CLONE_NEWNET);
    ::close(_homeNs);
  }
  if (_clientNs >= 0) ::close(_clientNs);
  if (!_made) return;
  // Without the container option the last name does not exist, and its deletion just fails without
  // consequence.
  for (const QString& ns : {clientNamespace(), proxyNamespace(), internetNamespace(), containerNamespace()})
    runCommand(QStringLiteral("ip"), {"netns", "delete", ns});
}

// Fetches a page from the web server with bash's /dev/tcp in a child process, which shares this
// thread's network namespace and, unlike the test itself, can run as another user. Gives the body,
// or nothing on a time-out, a failed connect or a status other than 200.
std::optional<QByteArray> httpGet(const QString& path, const QString& uid, int seconds) {
  const QString line = QStringLiteral("exec 3<>/dev/tcp/%1/80 && printf 'GET %2 HTTP/1.0\\r\\n\\r\\n' >&3 && cat <&3")
                           .arg(real_net::kWebAddress, path);
  QStringList arguments{QString::number(seconds), QStringLiteral("/bin/bash"), QStringLiteral("-c"), line};
  QString program = QStringLiteral("timeout");
  if (!uid.isEmpty()) {
    // The user is changed outermost, so the line becomes setpriv ... -- timeout 5 /bin/bash -c
    // ..., and timeout runs as the same user as the shell it has to end.
    arguments = QStringList{"--reuid=" + uid, "--regid=" + uid, "--clear-groups", "--", program} + arguments;
    program = QStringLiteral("setpriv");
  }
  QProcess process;
  process.start(program, arguments);
  // Events keep running because this very process serves the page. The 5 extra seconds let timeout
  // end the command first; killing it here is the last resort.
  if (!QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, (seconds + 5) * 1000)) {
    process.kill();
    process.waitForFinished(2000);
    return std::nullopt;
  }
  const QByteArray reply = process.readAllStandardOutput();
  if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) return std::nullopt;
  const qsizetype body = reply.indexOf("\r\n\r\n");
  if (!reply.startsWith("HTTP/1.0 200") || body < 0) return std::nullopt;
  return reply.mid(body + 4);
}

// Sends one A query from this thread's namespace and waits for its reply; nothing when it cannot
// be sent or no reply comes in time. `server` has to be a literal address. Counts on the address
// being the last four bytes of the reply, where _serveDns() puts it.
std::optional<QString> dnsQuery(const QString& server, const QString& name, int milliseconds) {
  QUdpSocket socket;
  const quint16 id = quint16(QRandomGenerator::global()->bounded(1, 0xffff));
  if (socket.writeDatagram(dnsQueryPacket(id, name), QHostAddress(server), 53) < 0) return std::nullopt;
  std::optional<QString> address;
  (void)QTest::qWaitFor(
      [&] {
        while (socket.hasPendingDatagrams()) {
          const QByteArray reply = socket.receiveDatagram(1500).data();
          // The two id bytes are compared as unsigned, since a char may be signed and 0x80 and
          // above would then never match.
          if (reply.size() < 16 || quint8(reply[0]) != (id >> 8) || quint8(reply[1]) != (id & 0xff)) continue;
          const QByteArray tail = reply.right(4);
          address = QHostAddress((quint32(quint8(tail[0])) << 24) | (quint32(quint8(tail[1])) << 16) |
                                 (quint32(quint8(tail[2])) << 8) | quint32(quint8(tail[3])))
                        .toString();
        }
        return address.has_value();
      },
      milliseconds);
  return address;
}

// Sends a single byte to port 53 as the given user, and is true when at least one byte comes back
// within 3 seconds. The server has to answer such a byte: _serveDns() does not, as it is too short
// for a query.
bool udpAnswersAs(const QString& server, const QString& uid) {
  QProcess process;
  const QString line =
      QStringLiteral("exec 3<>/dev/udp/%1/53 && printf 'q' >&3 && timeout 3 head -c 1 <&3 >/dev/null").arg(server);
  process.start(QStringLiteral("setpriv"),
                {"--reuid=" + uid, "--regid=" + uid, "--clear-groups", "--", "/bin/bash", "-c", line});
  if (!QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 10000)) {
    process.kill();
    process.waitForFinished(2000);
    return false;
  }
  return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Tries a TCP connect from this thread's namespace and gives 0 or the errno: ECONNREFUSED for a
// refusal, ETIMEDOUT when nothing came within `milliseconds`. `address` has to be a literal IPv4
// or IPv6 address, as names are not looked up.
int tcpConnect(const QString& address, quint16 port, int milliseconds) {
  const QHostAddress host(address);
  const bool v6 = host.protocol() == QAbstractSocket::IPv6Protocol;
  const int fd = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return errno;
  sockaddr_storage storage{};
  socklen_t length = 0;
  if (v6) {
    auto* in6 = reinterpret_cast<sockaddr_in6*>(&storage);
    in6->sin6_family = AF_INET6;
    in6->sin6_port = htons(port);
    const Q_IPV6ADDR bytes = host.toIPv6Address();
    // These bytes are in network order already, while the IPv4 address below is a number in host
    // order and needs htonl().
    std::memcpy(&in6->sin6_addr, bytes.c, 16);
    length = sizeof(sockaddr_in6);
  } else {
    auto* in4 = reinterpret_cast<sockaddr_in*>(&storage);
    in4->sin_family = AF_INET;
    in4->sin_port = htons(port);
    in4->sin_addr.s_addr = htonl(host.toIPv4Address());
    length = sizeof(sockaddr_in);
  }
  int result = 0;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&storage), length) != 0) {
    result = errno;
    // The usual case for a non-blocking socket. Other errors, such as an unreachable network, are
    // final and returned as they are.
    if (result == EINPROGRESS) {
      pollfd waiting{fd, POLLOUT, 0};
      QElapsedTimer clock;
      clock.start();
      int ready = 0;
      // Small polls, so that the test's own servers keep being served meanwhile.
      while ((ready = ::poll(&waiting, 1, 10)) == 0 && clock.elapsed() < milliseconds)
        QCoreApplication::processEvents();
      // 0 means that the time ran out; a failure of poll() itself is reported as a time-out too.
      if (ready <= 0) {
        result = ETIMEDOUT;
      } else {
        // A writable socket only says that the attempt is over. SO_ERROR tells how it ended and
        // overwrites EINPROGRESS: 0 when connected, otherwise the errno.
        socklen_t size = sizeof(result);
        ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &result, &size);
      }
    }
  }
  ::close(fd);
  return result;
}

}  // namespace orvex::test

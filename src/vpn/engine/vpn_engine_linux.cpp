#include "vpn/engine/vpn_engine_linux.h"

#include <QCoreApplication>
#include <QCoro/QCoroProcess>
#include <QCoro/QCoroTimer>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

#include <net/if.h>
#include <sys/types.h>
#include <unistd.h>
#include <csignal>
#include <optional>

#include "core/async.h"
#include "core/logging.h"
#include "platform/private_folder.h"
#include "vpn/engine/latency_probe.h"
#include "vpn/killswitch/kill_switch_plan.h"

namespace orvex {

using nlohmann::ordered_json;

namespace {

QString resolvedApplicationDirectory() {
  const QString resolved = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
  return QFileInfo(resolved).absolutePath();
}

QString ruleFamily(bool v6) {
  return v6 ? QStringLiteral("-6") : QStringLiteral("-4");
}

// A flush of a table the kernel never made: sing-box adds the IPv6 rule but no IPv6 route, so
// after it was killed there is nothing to flush and nothing left behind.
bool tableWasAbsent(const CommandResult& result) {
  return result.started && result.standardError.contains("FIB table does not exist");
}

}  // namespace

QString LinuxSingBoxSystem::defaultStateDirectory(const QString& rootRuntimeBase) {
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  const uint uid = ::geteuid();
  const QString folder = private_folder::placeFor(singbox::kConfigDirName, uid, runtime,
                                                  private_folder::ownedFolder(runtime, uid), rootRuntimeBase);
  private_folder::makeParentFolder(folder);
  return folder;
}

LinuxSingBoxSystem::LinuxSingBoxSystem(LinuxSingBoxOptions options) : _options(std::move(options)) {
  if (_options.applicationDirectory.isEmpty()) _options.applicationDirectory = resolvedApplicationDirectory();
  if (_options.stateDirectory.isEmpty()) _options.stateDirectory = defaultStateDirectory(_options.rootRuntimeBase);
}

QString LinuxSingBoxSystem::executablePath() const {
  if (!_options.executable.isEmpty()) {
    const QFileInfo fixed(_options.executable);
    return fixed.isFile() && fixed.isExecutable() ? _options.executable : QString();
  }
  const QString beside = QDir(_options.applicationDirectory).filePath(QStringLiteral("sing-box"));
  const QFileInfo info(beside);
  if (info.isFile() && info.isExecutable()) return beside;
  if (_options.searchPath) return QStandardPaths::findExecutable(QStringLiteral("sing-box"));
  return {};
}

QString LinuxSingBoxSystem::missingExecutableMessage() const {
  if (!_options.missingExecutableMessage.isEmpty()) return _options.missingExecutableMessage;
  return QStringLiteral("sing-box not found next to the app or on PATH.");
}

ordered_json LinuxSingBoxSystem::inboundExtras() const {
  ordered_json extras = ordered_json::object();
  extras["iproute2_table_index"] = kRouteTable;
  extras["iproute2_rule_index"] = kRulePriority;
  return extras;
}

ordered_json LinuxSingBoxSystem::routeExtras() const {
  ordered_json extras = ordered_json::object();
  extras["default_mark"] = killswitch::engineMark();
  return extras;
}

QString LinuxSingBoxSystem::pidFilePath() const {
  return QDir(_options.stateDirectory).filePath(kPidFileName);
}

bool LinuxSingBoxSystem::processRunsConfig(qint64 pid, const QString& configPath) {
  if (pid <= 0) return false;
  QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
  if (!cmdline.open(QIODevice::ReadOnly)) return false;
  // A zombie has an empty command line: it runs nothing any more.
  const QList<QByteArray> args = cmdline.readAll().split('\0');
  const QByteArray wanted = QFile::encodeName(configPath);
  bool running = false;
  for (qsizetype i = 1; i < args.size(); ++i) {
    if (args.at(i) == "run") running = true;
    if ((args.at(i) == "-c" || args.at(i) == "--config") && i + 1 < args.size() && args.at(i + 1) == wanted)
      return running;
  }
  return false;
}

QCoro::Task<> LinuxSingBoxSystem::endProcess(QProcess* process) {
  if (process->state() == QProcess::NotRunning) co_return;
  process->terminate();
  if (co_await qCoro(process).waitForFinished(_options.termGrace)) co_return;
  qCDebug(lcEngine).noquote() << logTag() + QStringLiteral(" sing-box ignored SIGTERM; killing it");
  process->kill();
  co_await qCoro(process).waitForFinished(std::chrono::seconds(5));
}

void LinuxSingBoxSystem::endProcessNow(QProcess* process) {
  process->terminate();
  if (process->waitForFinished(int(_options.termGrace.count()))) return;
  process->kill();
  process->waitForFinished(5000);
}

QCoro::Task<> LinuxSingBoxSystem::endLeftovers(CommandRunner& runner) {
  Q_UNUSED(runner);
  QFile pidFile(pidFilePath());
  if (!pidFile.open(QIODevice::ReadOnly)) co_return;
  // A PID file in a folder someone else controls names nothing of ours.
  if (!private_folder::Folder::open(_options.stateDirectory).ok()) co_return;
  const qint64 pid = pidFile.readAll().trimmed().toLongLong();
  pidFile.close();
  const QString config = QDir(_options.stateDirectory).filePath(singbox::kConfigFileName);
  if (processRunsConfig(pid, config)) {
    qCDebug(lcEngine).noquote() << logTag() +
                                       QStringLiteral(" ending sing-box left by an earlier run (pid %1)").arg(pid);
    _routesClean = false;
    ::kill(pid_t(pid), SIGTERM);
    QDeadlineTimer deadline(_options.termGrace);
    while (processRunsConfig(pid, config) && !deadline.hasExpired())
      co_await QCoro::sleepFor(std::chrono::milliseconds(50));
    if (processRunsConfig(pid, config)) {
      ::kill(pid_t(pid), SIGKILL);
      QDeadlineTimer killDeadline(std::chrono::seconds(2));
      while (processRunsConfig(pid, config) && !killDeadline.hasExpired())
        co_await QCoro::sleepFor(std::chrono::milliseconds(50));
    }
  }
  QFile::remove(pidFilePath());
}

namespace {
// Braced command lines are built outside the coroutine: GCC 12 miscompiles initializer lists
// inside co_await expressions.
EngineCommand ipCommand(QStringList arguments) {
  return {QStringLiteral("ip"), std::move(arguments)};
}
EngineCommand listRules(bool v6) {
  return ipCommand({QStringLiteral("-j"), ruleFamily(v6), QStringLiteral("rule"), QStringLiteral("show")});
}
EngineCommand deleteRule(bool v6, int priority) {
  return ipCommand({ruleFamily(v6), QStringLiteral("rule"), QStringLiteral("del"), QStringLiteral("priority"),
                    QString::number(priority)});
}
EngineCommand flushTable(bool v6, int table) {
  return ipCommand({ruleFamily(v6), QStringLiteral("route"), QStringLiteral("flush"), QStringLiteral("table"),
                    QString::number(table)});
}
EngineCommand revertResolver() {
  return {QStringLiteral("resolvectl"), {QStringLiteral("revert"), singbox::kInterfaceName}};
}
EngineCommand deleteLink() {
  return ipCommand({QStringLiteral("link"), QStringLiteral("delete"), singbox::kInterfaceName});
}

// The priorities of our rules among those `ip -j rule show` listed, one entry per rule; none
// when the listing cannot be read.
std::optional<QList<int>> ownRulePriorities(const QByteArray& listing, int first, int last) {
  QList<int> found;
  ordered_json rules;
  try {
    rules = ordered_json::parse(listing.toStdString());
  } catch (const ordered_json::exception&) {
    return std::nullopt;
  }
  if (!rules.is_array()) return std::nullopt;
  for (const auto& rule : rules) {
    if (!rule.is_object() || !rule.contains("priority") || !rule["priority"].is_number_integer()) continue;
    const int priority = rule["priority"].get<int>();
    if (priority >= first && priority <= last) found.append(priority);
  }
  return found;
}
}  // namespace

QCoro::Task<> LinuxSingBoxSystem::cleanupRoutes(CommandRunner& runner) {
  // Rules and routes: only sing-box adds them, so after a complete cleanup there is nothing to
  // look for until the next launch. Each command is a process of its own and costs milliseconds.
  if (!_routesClean) {
    bool complete = true;
    for (int family = 0; family < 2; ++family) {
      const bool v6 = family == 1;
      const CommandResult listed = co_await runner.run(listRules(v6));
      const std::optional<QList<int>> own = listed.succeeded() ? ownRulePriorities(listed.standardOutput, kRulePriority,
                                                                                   kRulePriority + kRulePrioritySpan)
                                                               : std::nullopt;
      for (const int priority : own.value_or(QList<int>())) {
        const CommandResult deleted = co_await runner.run(deleteRule(v6, priority));
        if (!deleted.succeeded()) complete = false;
      }
      // Our table's routes all go through our interface and vanish with it; they can stay behind
      // only with rules of ours, or where the listing told nothing.
      if (!own || !own->isEmpty()) {
        const CommandResult flushed = co_await runner.run(flushTable(v6, kRouteTable));
        if (!flushed.succeeded() && !tableWasAbsent(flushed)) complete = false;
      }
    }
    _routesClean = complete;
  }
  // The interface is looked up on each call: that costs no process.
  const bool linkLeft = _options.sysClassNet.isEmpty()
                            ? ::if_nametoindex(singbox::kInterfaceName.toLatin1().constData()) != 0
                            : QFileInfo::exists(QDir(_options.sysClassNet).filePath(singbox::kInterfaceName));
  if (linkLeft) {
    co_await runner.run(revertResolver());
    co_await runner.run(deleteLink());
  }
}

int engineTunnelIndex(const QString& sysClassNet) {
  const unsigned index = ::if_nametoindex(singbox::kInterfaceName.toLatin1().constData());
  if (index == 0) return 0;
  QFile owner(QDir(QDir(sysClassNet).filePath(singbox::kInterfaceName)).filePath(QStringLiteral("owner")));
  if (owner.open(QIODevice::ReadOnly)) {
    const QByteArray text = owner.readAll().trimmed();
    if (text != "-1" && text != QByteArray::number(::geteuid())) return 0;
  }
  return int(index);
}

void LinuxSingBoxSystem::processLaunched(qint64 pid, const QString& configPath) {
  Q_UNUSED(configPath);
  _routesClean = false;
  singbox::writeOwnerOnlyFile(_options.stateDirectory, kPidFileName, QByteArray::number(pid) + '\n');
}

VpnEngineLinux::VpnEngineLinux(LinuxSingBoxOptions options, std::shared_ptr<CommandRunner> runner, QObject* parent)
    : SingBoxDriver(std::make_unique<LinuxSingBoxSystem>(std::move(options)), std::move(runner), parent) {
  // A sing-box that died ran none of its own cleanup: its rules (the IPv6 "unreachable" one among
  // them) would break traffic until the next start. The stop's cleanup runs now, in its turn.
  connect(this, &SingBoxDriver::exitedOnItsOwn, this,
          [this] { startWithoutWaiting(stop(), QStringLiteral("[VpnEngineLinux]")); });
}

QCoro::Task<std::optional<int>> VpnEngineLinux::measureConnect(QString host, int port,
                                                               std::chrono::milliseconds limit) {
  const QString interfaceName = probeInterfaceFor(host);
  return measureTcpConnectOutside(std::move(host), port, limit, ProbeRoute{killswitch::engineMark(), interfaceName});
}

}  // namespace orvex

/*
 * Runs the nft program to install, remove and look up the block table, through the awaited command
 * runner or, where no event loop can be counted on, through a blocking process. Construction
 * settles where nft is and whether a child of this process would hold CAP_NET_ADMIN;
 * unavailableReasonKey reports from those two answers, and engage refuses to start when it gives a
 * reason. An engage collects the current owners, has the plan functions turn them into nft text
 * and remembers the tunnel index it planned with, which outdated later compares. A changed client
 * or tunnel index therefore reaches the table with the next engage.
 */
#include "vpn/killswitch/kill_switch_nft_linux.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <linux/capability.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <cstring>

#include "core/logging.h"
#include "vpn/engine/singbox_config.h"

namespace orvex {

namespace {
constexpr int kCapNetAdmin = 12;
constexpr int kNowLimitMs = 10000;

// Blocks the calling thread until nft ends, so it works without an event loop. True needs a normal
// exit with code 0 within ten seconds; a crash, a refusal and a program that did not start all
// give false.
bool runNow(const EngineCommand& command, QByteArray* output = nullptr) {
  QProcess process;
  // When the caller parses the output, standard error stays apart, so that a warning from nft
  // cannot mix with the listing in which the table's comment is looked for.
  process.setProcessChannelMode(output ? QProcess::SeparateChannels : QProcess::MergedChannels);
  process.setChildProcessModifier(&NftKillSwitchBackend::raiseNetAdminForChild);
  process.start(command.program, command.arguments, QIODevice::ReadOnly);
  if (!process.waitForFinished(kNowLimitMs)) {
    process.kill();
    // The second wait collects the killed child before the QProcess goes out of scope.
    process.waitForFinished(2000);
    return false;
  }
  if (output) *output = process.readAllStandardOutput();
  return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}
}  // namespace

NftKillSwitchBackend::NftKillSwitchBackend(Options options, std::shared_ptr<CommandRunner> runner)
    : _options(std::move(options)), _runner(std::move(runner)) {
  if (_options.nftPath.isEmpty()) _options.nftPath = findNft();
  // An explicit false in the options counts as an answer too; only an unset value reads /proc. An
  // unreadable status file means no right, and the result is kept for the object's lifetime.
  if (!_options.netAdmin) {
    QFile status(QStringLiteral("/proc/self/status"));
    _options.netAdmin = status.open(QIODevice::ReadOnly) && nftGetsNetAdmin(status.readAll());
  }
}

namespace {
// The CAP_NET_ADMIN bit of a "Cap...:" line of /proc/<pid>/status; false when it is absent or unreadable.
bool netAdminIn(const QByteArray& procStatus, const char* field) {
  for (const QByteArray& line : procStatus.split('\n')) {
    if (!line.startsWith(field)) continue;
    bool ok = false;
    // The mask is hexadecimal without a prefix: 0000000000001000 has bit 12 set and gives true,
    // 0000000000000fff ends at bit 11 and gives false.
    const qulonglong caps = line.mid(qsizetype(std::strlen(field))).trimmed().toULongLong(&ok, 16);
    return ok && (caps >> kCapNetAdmin) & 1u;
  }
  return false;
}

// Takes the second number of the "Uid:" line, so real 1000 with effective 0 gives 0. A missing
// line or an unreadable number gives no value, which nftGetsNetAdmin answers with false.
std::optional<qulonglong> effectiveUid(const QByteArray& procStatus) {
  for (const QByteArray& line : procStatus.split('\n')) {
    if (!line.startsWith("Uid:")) continue;
    // Real, effective, saved, file system.
    const QList<QByteArray> ids = line.mid(4).simplified().split(' ');
    bool ok = false;
    const qulonglong uid = ids.size() >= 2 ? ids.at(1).toULongLong(&ok) : 0;
    return ok ? std::optional<qulonglong>(uid) : std::nullopt;
  }
  return std::nullopt;
}
}  // namespace

bool NftKillSwitchBackend::nftGetsNetAdmin(const QByteArray& procStatus) {
  const std::optional<qulonglong> uid = effectiveUid(procStatus);
  if (!uid) return false;
  const bool bounded = netAdminIn(procStatus, "CapBnd:");
  // Root's exec refills the capabilities from the bounding set, so that set alone decides here;
  // root in a container whose bounding set lacks the bit gets false.
  if (*uid == 0) return bounded;
  if (netAdminIn(procStatus, "CapAmb:")) return true;
  return netAdminIn(procStatus, "CapPrm:") && (netAdminIn(procStatus, "CapInh:") || bounded);
}

void NftKillSwitchBackend::raiseNetAdminForChild() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
  if (::syscall(SYS_capget, &header, data) != 0) return;
  // Capabilities 0 to 31 live in data[0]. The current sets are read first so that only this bit
  // changes, and the inheritable bit has to be in place before the ambient raise, which the kernel
  // refuses without it.
  data[0].inheritable |= 1u << kCapNetAdmin;
  // Root's child gets its capabilities anyway; for anyone else, a failure leaves nft without the
  // right, and nft then says so itself.
  if (::syscall(SYS_capset, &header, data) != 0) return;
  ::prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_RAISE, kCapNetAdmin, 0, 0);
}

std::shared_ptr<CommandRunner> NftKillSwitchBackend::nftRunner() {
  return std::make_shared<ProcessCommandRunner>(&NftKillSwitchBackend::raiseNetAdminForChild);
}

QString NftKillSwitchBackend::findNft() {
  // A user's PATH often lacks the sbin folders where nft lives.
  return QStandardPaths::findExecutable(QStringLiteral("nft"), {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"),
                                                                QStringLiteral("/usr/bin"), QStringLiteral("/bin")});
}

QString NftKillSwitchBackend::unavailableReasonKey() const {
  if (!_options.netAdmin.value_or(false)) return killswitch::kNeedsRightsKey;
  if (_options.nftPath.isEmpty()) return killswitch::kNeedsToolKey;
  return {};
}

EngineCommand NftKillSwitchBackend::_withNft(EngineCommand command) const {
  command.program = _options.nftPath;
  return command;
}

QList<quint32> NftKillSwitchBackend::localResolverUids(const QByteArray& resolvConf) {
  bool local = false;
  for (const QByteArray& rawLine : resolvConf.split('\n')) {
    const QList<QByteArray> words = rawLine.simplified().split(' ');
    if (words.size() >= 2 && words.at(0) == "nameserver")
      local = local || QHostAddress(QString::fromLatin1(words.at(1))).isLoopback();
  }
  QList<quint32> uids;
  if (!local) return uids;
  for (const char* user : {"systemd-resolve", "dnsmasq"}) {
    const passwd* entry = ::getpwnam(user);
    // Uid 0 is left out because a rule for it would open port 53 to every root process. A user
    // that does not exist on this system is skipped.
    if (entry && entry->pw_uid != 0) uids.append(entry->pw_uid);
  }
  return uids;
}

killswitch::NftOwners NftKillSwitchBackend::_owners(const QString& ownerRecord) const {
  killswitch::NftOwners owners;
  owners.ownerRecord = ownerRecord;
  // The callback, when there is one, wins over setTunnelIndex. The index must be set before onLink
  // below, which uses it to leave the tunnel's own prefix out of the local networks.
  owners.tunIndex = _options.tunnelIndex ? _options.tunnelIndex() : _tunIndex;
  owners.clientUid = _options.clientUid.value_or(::geteuid());
  owners.clientCgroup = _options.clientCgroup;
  // The engine's uid is this process's own even when the client is set to another user, as
  // setClient allows.
  owners.engineUid = ::geteuid();
  owners.engineMark = killswitch::engineMark();
  owners.onLink = killswitch::systemOnLinkPrefixes(owners.tunIndex);
  for (const QString& path : _options.resolvConfFiles) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) continue;
    for (const quint32 uid : localResolverUids(file.read(64 * 1024)))
      if (!owners.resolverUids.contains(uid)) owners.resolverUids.append(uid);
  }
  return owners;
}

bool NftKillSwitchBackend::outdated() const {
  return _options.tunnelIndex && _options.tunnelIndex() != _plannedTunIndex;
}

void NftKillSwitchBackend::setClient(quint32 uid, const QString& cgroup) {
  _options.clientUid = uid;
  _options.clientCgroup = cgroup;
}

QCoro::Task<bool> NftKillSwitchBackend::engage(killswitch::Exceptions exceptions, QString ownerRecord) {
  if (!unavailableReasonKey().isEmpty()) co_return false;
  killswitch::NftOwners owners = _owners(ownerRecord);
  // Recorded before the first suspension: if the tunnel's index changes while nft is still
  // running, outdated sees the difference and the block can be planned again.
  _plannedTunIndex = owners.tunIndex;
  qCDebug(lcVpn).noquote() << "[KillSwitch] planning the block with the tunnel at index" << owners.tunIndex;
  CommandResult result = co_await _runner->run(_withNft(killswitch::nftEngageCommand(exceptions, owners)));
  // nft resolves a cgroup when it loads the rule, and some systems mount the hierarchy where it
  // does not look: the user's own sockets are the next narrowest owner.
  if (!result.succeeded() && !killswitch::nftCgroupPath(owners.clientCgroup).isEmpty()) {
    qCWarning(lcVpn).noquote() << "[KillSwitch] nft could not use the client's cgroup; its user's sockets instead";
    // Only a path that really went into the script gets here, so the same command is not run
    // twice. Without it the client's rules match by uid alone; the rest of the plan stays as it
    // was.
    owners.clientCgroup.clear();
    result = co_await _runner->run(_withNft(killswitch::nftEngageCommand(exceptions, owners)));
  }
  if (!result.succeeded())
    qCWarning(lcVpn).noquote() << "[KillSwitch] nft refused the table, exit code" << result.exitCode << ":"
                               << QString::fromLocal8Bit(result.standardError.left(2000)).simplified();
  co_return result.succeeded();
}

// Also true when there was no table, since the command adds one before deleting it.
QCoro::Task<bool> NftKillSwitchBackend::lift() {
  if (_options.nftPath.isEmpty()) co_return false;
  const CommandResult result = co_await _runner->run(_withNft(killswitch::nftLiftCommand()));
  co_return result.succeeded();
}

namespace {
// A listing that fails reads as no block. A listed table without a readable comment is present
// with an empty record, which holderOf assigns to nobody.
killswitch::BlockFound foundIn(bool listed, const QByteArray& output) {
  killswitch::BlockFound found;
  found.present = listed;
  if (listed) found.ownerRecord = killswitch::nftTableComment(output);
  return found;
}
}  // namespace

QCoro::Task<killswitch::BlockFound> NftKillSwitchBackend::inspect() {
  if (_options.nftPath.isEmpty()) co_return killswitch::BlockFound{};
  const CommandResult result = co_await _runner->run(_withNft(killswitch::nftProbeCommand()));
  co_return foundIn(result.succeeded(), result.standardOutput);
}

void NftKillSwitchBackend::endPending() {
  // nft applies a table in one transaction: one it finishes is lifted next, one ended is not applied.
  _runner->endRunning(std::chrono::seconds(3));
}

bool NftKillSwitchBackend::liftNow() {
  return !_options.nftPath.isEmpty() && runNow(_withNft(killswitch::nftLiftCommand()));
}

killswitch::BlockFound NftKillSwitchBackend::inspectNow() {
  if (_options.nftPath.isEmpty()) return {};
  QByteArray output;
  const bool listed = runNow(_withNft(killswitch::nftProbeCommand()), &output);
  return foundIn(listed, output);
}

QList<QHostAddress> NftKillSwitchBackend::systemResolvers() const {
  QList<QHostAddress> all;
  for (const QString& path : _options.resolvConfFiles) {
    QFile file(path);
    // resolv.conf is small; a bound keeps an odd file from being read whole.
    if (file.open(QIODevice::ReadOnly)) all += killswitch::nameserversIn(file.read(64 * 1024));
  }
  // Each file was filtered on its own; this pass drops servers named in both. A loopback stub in
  // one file is gone by now, while upstream servers listed in the other remain.
  return killswitch::usableAddresses(all);
}

}  // namespace orvex

#include "vpn/killswitch/kill_switch_nft_linux.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include "core/logging.h"
#include "vpn/engine/singbox_config.h"

namespace orvex {

namespace {
constexpr int kCapNetAdmin = 12;
constexpr int kNowLimitMs = 10000;

bool runNow(const EngineCommand& command) {
  QProcess process;
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(command.program, command.arguments, QIODevice::ReadOnly);
  if (!process.waitForFinished(kNowLimitMs)) {
    process.kill();
    process.waitForFinished(2000);
    return false;
  }
  return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}
}  // namespace

NftKillSwitchBackend::NftKillSwitchBackend(Options options, std::shared_ptr<CommandRunner> runner)
    : _options(std::move(options)), _runner(std::move(runner)) {
  if (_options.nftPath.isEmpty()) _options.nftPath = findNft();
  if (!_options.netAdmin) {
    QFile status(QStringLiteral("/proc/self/status"));
    _options.netAdmin = status.open(QIODevice::ReadOnly) && hasNetAdmin(status.readAll());
  }
}

bool NftKillSwitchBackend::hasNetAdmin(const QByteArray& procStatus) {
  for (const QByteArray& line : procStatus.split('\n')) {
    if (!line.startsWith("CapEff:")) continue;
    bool ok = false;
    const qulonglong caps = line.mid(7).trimmed().toULongLong(&ok, 16);
    return ok && (caps >> kCapNetAdmin) & 1u;
  }
  return false;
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

QCoro::Task<bool> NftKillSwitchBackend::engage(killswitch::Exceptions exceptions) {
  if (!unavailableReasonKey().isEmpty()) co_return false;
  const EngineCommand command =
      _withNft(killswitch::nftEngageCommand(exceptions, singbox::kInterfaceName, killswitch::kEngineMark));
  const CommandResult result = co_await _runner->run(command);
  if (!result.succeeded())
    qCWarning(lcVpn).noquote() << "[KillSwitch] nft refused the table, exit code" << result.exitCode;
  co_return result.succeeded();
}

QCoro::Task<bool> NftKillSwitchBackend::lift() {
  if (_options.nftPath.isEmpty()) co_return false;
  const CommandResult result = co_await _runner->run(_withNft(killswitch::nftLiftCommand()));
  co_return result.succeeded();
}

QCoro::Task<bool> NftKillSwitchBackend::present() {
  if (_options.nftPath.isEmpty()) co_return false;
  const CommandResult result = co_await _runner->run(_withNft(killswitch::nftProbeCommand()));
  co_return result.succeeded();
}

void NftKillSwitchBackend::endPending() {
  // nft applies a table in one transaction: one it finishes is lifted next, one ended is not applied.
  _runner->endRunning(std::chrono::seconds(3));
}

bool NftKillSwitchBackend::liftNow() {
  return !_options.nftPath.isEmpty() && runNow(_withNft(killswitch::nftLiftCommand()));
}

bool NftKillSwitchBackend::presentNow() {
  return !_options.nftPath.isEmpty() && runNow(_withNft(killswitch::nftProbeCommand()));
}

QList<QHostAddress> NftKillSwitchBackend::systemResolvers() const {
  QList<QHostAddress> all;
  for (const QString& path : _options.resolvConfFiles) {
    QFile file(path);
    // resolv.conf is small; a bound keeps an odd file from being read whole.
    if (file.open(QIODevice::ReadOnly)) all += killswitch::nameserversIn(file.read(64 * 1024));
  }
  return killswitch::usableAddresses(all);
}

std::unique_ptr<KillSwitchBackend> platformKillSwitchBackend() {
  return std::make_unique<NftKillSwitchBackend>(NftKillSwitchBackend::Options{});
}

}  // namespace orvex

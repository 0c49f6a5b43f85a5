#include "vpn/killswitch/kill_switch.h"

#include <QCoreApplication>
#include <QCoro/QCoroTimer>
#include <QHostInfo>
#include <QPointer>
#include <QTimer>

#include <cstdio>

#include "core/async.h"
#include "core/logging.h"
#include "core/one_shot.h"
#include "platform/process_identity.h"
#include "settings/settings_service.h"
#include "vpn/vpn_service.h"

namespace orvex {

namespace {

// Carries a lookup's answer to the coroutine that waits for it; outlives a late answer.
class LookupResult : public OneShot {
 public:
  using OneShot::OneShot;
  QList<QHostAddress> addresses;
};

QCoro::Task<> settleIfAlive(QPointer<KillSwitch> killSwitch) {
  if (killSwitch) co_await killSwitch->settle();
}

QString ownerPid(const killswitch::BlockFound& found) {
  const auto owner = killswitch::parseOwnerRecord(found.ownerRecord);
  return owner ? QString::number(owner->pid) : QStringLiteral("?");
}

}  // namespace

KillSwitch::KillSwitch(SettingsService& settings, VpnService& vpn, std::unique_ptr<KillSwitchBackend> backend,
                       QString apiHost, QObject* parent)
    : QObject(parent),
      _settings(settings),
      _vpn(vpn),
      _backend(std::move(backend)),
      _apiHost(std::move(apiHost)),
      _reason(_backend->unavailableReasonKey()),
      _lastEnabled(settings.killSwitch()),
      _startTimeOf(&processStartTime) {
  connect(&_vpn, &VpnService::sessionRequested, this, [this] { _arm(true); });
  connect(&_vpn, &VpnService::sessionEnded, this, [this] { _arm(false); });
  connect(&_vpn, &VpnService::tunnelDropped, this, [this] {
    if (holding()) {
      qCDebug(lcVpn).noquote() << "[KillSwitch] tunnel dropped; traffic stays blocked";
      Q_EMIT blockedAfterDrop();
    }
  });
  // The service notifies every second while connected; only a change of state matters here.
  connect(&_vpn, &VpnService::statusEmitted, this, [this](const VpnStatus& status) {
    if (_engaged) Q_EMIT changed();
    // The tunnel interface exists now: a policy that names it is due at once, not at the next look.
    if (status.state == VpnConnectionState::connected && _engaged && _backend->outdated())
      startWithoutWaiting(_check(), QStringLiteral("[KillSwitch]"));
  });
  connect(&_vpn, &VpnService::reconnectingChanged, this, [this] {
    if (_engaged) Q_EMIT changed();
  });
  connect(&_settings, &SettingsService::changed, this, &KillSwitch::_onSettingsChanged);
  // Other software can remove the block (a flush of the ruleset, a restart of the firewall
  // service, a security suite): while it should hold, it is looked for and put back.
  _watch = new QTimer(this);
  _watch->setInterval(kWatchPeriod);
  connect(_watch, &QTimer::timeout, this, [this] { startWithoutWaiting(_check(), QStringLiteral("[KillSwitch]")); });
  // A reconnect while blocked needs the table with the addresses of now before its request leaves.
  _vpn.setConfigFetchGate([self = QPointer<KillSwitch>(this)] { return settleIfAlive(self); });
}

KillSwitch::~KillSwitch() = default;

bool KillSwitch::enabled() const {
  return _settings.killSwitch();
}

bool KillSwitch::blocking() const {
  // Between two attempts to reconnect the block holds as well, but the user need not act on it.
  return _engaged && _vpn.status().state == VpnConnectionState::disconnected && !_vpn.reconnecting();
}

QString KillSwitch::noteKey() const {
  if (!enabled()) return {};
  if (!enforceable()) return _reason;
  if (_foreign && !_engaged) return kForeignKey;
  if (_failed && _engaged) return kKeptKey;
  if (_failed && _lost) return kLostKey;
  if (_failed) return kFailedKey;
  return {};
}

void KillSwitch::setWatchPeriod(std::chrono::milliseconds period) {
  _watch->setInterval(period);
}

QCoro::Task<> KillSwitch::_check() {
  if (_checking || _reconciling || !_wanted()) co_return;
  if (!_engaged) {
    // Removed from outside and refused since, or held by another client: tried again at every look.
    if (_lost || _foreign) _reconcileSoon();
    co_return;
  }
  QPointer<KillSwitch> self(this);
  _checking = true;
  const killswitch::BlockFound found = co_await _backend->inspect();
  if (!self) co_return;
  _checking = false;
  if (_reconciling || !_engaged || !_wanted()) co_return;
  const bool ours = found.present && found.ownerRecord == _ownRecord;
  if (ours && !_backend->outdated()) co_return;
  if (!found.present) {
    qCWarning(lcVpn).noquote() << "[KillSwitch] the block was removed by something else; putting it back";
    _engaged = false;
    _lost = true;
  } else if (!ours) {
    // A table or provider of our name that is not this engage's (emptied, or another's plan).
    qCWarning(lcVpn).noquote() << "[KillSwitch] the block was replaced by something else; putting ours back";
    _engaged = false;
    _lost = true;
  }
  _reconcileSoon();
}

killswitch::BlockHolder KillSwitch::_holderOf(const killswitch::BlockFound& found) const {
  return killswitch::holderOf(found, _ownRecord, _startTimeOf, currentProcessId());
}

void KillSwitch::_leaveForeign(const killswitch::BlockFound& found) {
  if (!_foreign)
    qCWarning(lcVpn).noquote() << "[KillSwitch] the block in place belongs to another running client (pid " +
                                      ownerPid(found) + QStringLiteral("); leaving it alone");
  _foreign = true;
}

QString KillSwitch::_newRecord() const {
  const qint64 pid = currentProcessId();
  return killswitch::ownerRecord(killswitch::newBlockOwner(pid, processStartTime(pid).value_or(0), currentUserId()));
}

void KillSwitch::_onSettingsChanged() {
  const bool now = enabled();
  if (now == _lastEnabled) return;
  _lastEnabled = now;
  // Turned on during a session, it protects the rest of it; turned off, it lifts at once.
  _armed = now && _vpn.status().state != VpnConnectionState::disconnected;
  _failed = false;
  Q_EMIT changed();
  _reconcileSoon();
}

void KillSwitch::_arm(bool armed) {
  _armed = armed;
  _reconcileSoon();
}

void KillSwitch::release() {
  qCDebug(lcVpn).noquote() << "[KillSwitch] released by the user";
  _arm(false);
}

bool KillSwitch::_wanted() const {
  return enabled() && _armed && enforceable();
}

void KillSwitch::replan() {
  if (!_engaged || _quitting) return;
  qCDebug(lcVpn).noquote() << "[KillSwitch] re-planning the block for the network of now";
  _reconcileSoon();
}

void KillSwitch::_reconcileSoon() {
  if (_quitting) return;
  if (_reconciling) {
    _again = true;
    return;
  }
  startWithoutWaiting(_reconcile(), QStringLiteral("[KillSwitch]"));
}

QCoro::Task<killswitch::Exceptions> KillSwitch::_exceptions() {
  killswitch::Exceptions exceptions;
  exceptions.apiPort = _apiPort;
  exceptions.resolvers = _backend->systemResolvers();
  QList<QPair<QString, int>> endpoints;
  for (const server_config::Endpoint& endpoint : _vpn.endpoints()) endpoints.append({endpoint.host, endpoint.port});
  exceptions.probeTargets = killswitch::probeTargetsOf(endpoints);
  const QHostAddress literal(_apiHost);
  if (!literal.isNull()) {
    exceptions.apiAddresses = killswitch::usableAddresses({literal});
    co_return exceptions;
  }
  if (_apiHost.isEmpty()) co_return exceptions;
  QPointer<KillSwitch> self(this);
  QPointer<LookupResult> lookup = new LookupResult();
  LookupResult* target = lookup.data();
  QHostInfo::lookupHost(_apiHost, target, [target](const QHostInfo& info) {
    target->addresses = info.addresses();
    target->fire();
  });
  QTimer::singleShot(kLookupLimit, target, &OneShot::fire);
  co_await waitForShot(target);
  const QList<QHostAddress> found = killswitch::usableAddresses(target->addresses);
  target->deleteLater();
  if (!self) co_return exceptions;
  // While blocked and offline a lookup can fail: the addresses that worked before still hold.
  if (!found.isEmpty()) _lastApiAddresses = found;
  exceptions.apiAddresses = _lastApiAddresses;
  co_return exceptions;
}

QCoro::Task<> KillSwitch::_reconcile() {
  QPointer<KillSwitch> self(this);
  _reconciling = true;
  do {
    _again = false;
    if (_wanted()) {
      const killswitch::Exceptions exceptions = co_await _exceptions();
      if (!self || _quitting) co_return;
      if (!_wanted()) {
        _again = true;
        continue;
      }
      // A session's first engage does not take over a block that another running client holds;
      // one this client holds, or had and lost, is its own to replace.
      if (!_engaged && !_lost) {
        const killswitch::BlockFound found = co_await _backend->inspect();
        if (!self || _quitting) co_return;
        if (_holderOf(found) == killswitch::BlockHolder::runningClient) {
          _leaveForeign(found);
          _watch->start();
          Q_EMIT changed();
          continue;
        }
      }
      const QString record = _newRecord();
      const bool ok = co_await _backend->engage(exceptions, record);
      if (!self || _quitting) co_return;
      _failed = !ok;
      // A refused replacement leaves the earlier table in force.
      if (ok) {
        _engaged = true;
        _lost = false;
        _foreign = false;
        _ownRecord = record;
      }
      qCDebug(lcVpn).noquote() << (ok ? "[KillSwitch] block engaged" : "[KillSwitch] could not engage the block");
    } else if (_engaged) {
      const bool ok = co_await _backend->lift();
      if (!self || _quitting) co_return;
      if (ok) {
        _engaged = false;
        _ownRecord.clear();
      }
      qCDebug(lcVpn).noquote() << (ok ? "[KillSwitch] block lifted" : "[KillSwitch] could not lift the block");
    } else {
      _lost = false;
      if (!_wanted()) _foreign = false;
    }
    // Looked for while it should hold, while it is being put back after a removal, and while
    // another client's block stands in for it (when that one goes, this one engages its own).
    if (_wanted() && (_engaged || _lost || _foreign))
      _watch->start();
    else
      _watch->stop();
    Q_EMIT changed();
  } while (_again);
  _reconciling = false;
}

QCoro::Task<> KillSwitch::settle() {
  QPointer<KillSwitch> self(this);
  // A look under way may end in a re-plan (the tunnel's device came up): it is waited for too.
  while (self && !_quitting && (_reconciling || _again || _checking))
    co_await QCoro::sleepFor(std::chrono::milliseconds(10));
}

QCoro::Task<> KillSwitch::adoptLeftover() {
  QPointer<KillSwitch> self(this);
  _checkingLeftover = true;
  const killswitch::BlockFound found = co_await _backend->inspect();
  if (!self) co_return;
  _checkingLeftover = false;
  if (_quitting || !found.present) co_return;
  if (_holderOf(found) == killswitch::BlockHolder::runningClient) {
    _leaveForeign(found);
    Q_EMIT changed();
    co_return;
  }
  if (enabled() && _settings.autoConnect() && enforceable()) {
    qCDebug(lcVpn).noquote() << "[KillSwitch] keeping the block left by an earlier run";
    // The launch connect engages it again under this client's own record.
    _ownRecord = found.ownerRecord;
    _engaged = true;
    _armed = true;
    _watch->start();
    Q_EMIT changed();
    co_return;
  }
  qCDebug(lcVpn).noquote() << "[KillSwitch] removing the block left by an earlier run";
  _engaged = true;
  _armed = false;
  _reconcileSoon();
  co_await settle();
}

void KillSwitch::liftBeforeQuit() {
  // An engage or a leftover check under way runs in a child that would finish after this process
  // is gone; unknown to this object, its table would stay with no client to lift it.
  const bool mayHold = _engaged || _reconciling || _checkingLeftover;
  _quitting = true;
  // Nothing may put the block back once the client is on its way out.
  if (_watch) _watch->stop();
  if (!mayHold) return;
  _backend->endPending();
  if (_holderOf(_backend->inspectNow()) == killswitch::BlockHolder::runningClient) {
    qCDebug(lcVpn).noquote() << "[KillSwitch] the block in place is another running client's; left in place at quit";
    _engaged = false;
    return;
  }
  if (_backend->liftNow()) _engaged = false;
  qCDebug(lcVpn).noquote() << (_engaged ? "[KillSwitch] could not lift the block at quit"
                                        : "[KillSwitch] block lifted at quit");
}

void KillSwitch::liftWhenApplicationQuits() {
  connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &KillSwitch::liftBeforeQuit,
          Qt::DirectConnection);
}

int runKillSwitchRecovery(KillSwitchBackend& backend, const RecoveryOptions& options) {
  const QString reason = backend.unavailableReasonKey();
  if (reason == killswitch::kNeedsRightsKey) {
    std::fprintf(stderr,
                 "OrvexProxy: removing the kill switch's block needs administrator rights (root or CAP_NET_ADMIN).\n");
    return 1;
  }
  if (!reason.isEmpty()) {
    std::fprintf(stderr, "OrvexProxy: the system's firewall tool is missing, so no block of ours can be in place.\n");
    return 0;
  }
  const killswitch::BlockFound found = backend.inspectNow();
  if (!found.present) {
    // Nothing blocks; what else of ours the system may keep (a provider without its sublayer, as
    // an interrupted removal leaves it) goes too, as an uninstall expects.
    backend.liftNow();
    std::fprintf(stdout, "OrvexProxy: no kill switch block is in place.\n");
    return 0;
  }
  if (killswitch::holderOf(found, {}, options.startTimeOf) == killswitch::BlockHolder::runningClient) {
    const QByteArray pid = ownerPid(found).toLatin1();
    if (!options.force) {
      std::fprintf(stderr,
                   "OrvexProxy: the kill switch's block belongs to a client that still runs (pid %s), so it was left "
                   "in place. Quit that client, or run again with --force as an administrator to remove it anyway.\n",
                   pid.constData());
      return 1;
    }
    if (!options.administrator) {
      std::fprintf(stderr,
                   "OrvexProxy: --force removes the block of a running client (pid %s) only for an administrator "
                   "(root on Linux).\n",
                   pid.constData());
      return 1;
    }
    std::fprintf(stdout, "OrvexProxy: removing the block of a client that still runs (pid %s), as --force asks.\n",
                 pid.constData());
  }
  if (!backend.liftNow() || backend.inspectNow().present) {
    std::fprintf(stderr, "OrvexProxy: could not remove the kill switch's block.\n");
    return 1;
  }
  std::fprintf(stdout, "OrvexProxy: the kill switch's block was removed; traffic flows normally again.\n");
  return 0;
}

}  // namespace orvex

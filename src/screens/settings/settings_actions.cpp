/*
 * Carries a switch on the settings screen through to storage and then to the VPN service.
 * setConnectionOption turns the name into an enum value and starts applyConnectionOption without
 * waiting for it; that coroutine awaits the matching setter and then the re-apply callback.
 * create() builds the callback around the VPN service published to the engine.
 */
#include "screens/settings/settings_actions.h"

#include "core/async.h"
#include "core/logging.h"
#include "core/qml_registry.h"
#include "settings/settings_service.h"
#include "vpn/vpn_service.h"

namespace orvex {

std::optional<ConnectionOption> connectionOptionFromName(const QString& name) {
  if (name == QLatin1String("autoConnect")) return ConnectionOption::autoConnect;
  if (name == QLatin1String("killSwitch")) return ConnectionOption::killSwitch;
  if (name == QLatin1String("dpiDirect")) return ConnectionOption::dpiDirect;
  if (name == QLatin1String("adsBlock")) return ConnectionOption::adsBlock;
  return std::nullopt;
}

SettingsActions::SettingsActions(SettingsService* settings, Reapply reapply, QObject* parent)
    : QObject(parent), _settings(settings), _reapplyOptions(std::move(reapply)) {}

namespace {
// Takes the QPointer by value, so the coroutine frame holds its own copy, and does nothing if the
// service has been destroyed by then.
QCoro::Task<> reapplyThrough(QPointer<VpnService> vpn) {
  if (vpn) co_await vpn->reapplyConnectionOptions();
}
}  // namespace

SettingsActions* SettingsActions::create(QQmlEngine* engine, QJSEngine*) {
  const QmlServices* services = QmlServices::of(engine);
  // Without published services QML still gets an object, and its applyConnectionOption returns at
  // the first check.
  if (!services) return new SettingsActions(nullptr);
  const QPointer<VpnService> vpn = services->service<VpnService>();
  return new SettingsActions(services->service<SettingsService>(), [vpn] { return reapplyThrough(vpn); });
}

SettingsService* SettingsActions::_settingsService() const {
  return _settings;
}

QCoro::Task<> SettingsActions::_reapply() {
  if (_reapplyOptions) co_await _reapplyOptions();
}

void SettingsActions::setConnectionOption(const QString& name, bool value) {
  const std::optional<ConnectionOption> option = connectionOptionFromName(name);
  if (!option) {
    qCWarning(lcSettings).noquote() << "[SettingsActions] no connection option" << name.left(40);
    return;
  }
  startWithoutWaiting(applyConnectionOption(*option, value), QStringLiteral("[setConnectionOption]"));
}

QCoro::Task<> SettingsActions::applyConnectionOption(ConnectionOption option, bool value) {
  QPointer<SettingsService> settings = _settingsService();
  if (!settings) co_return;
  switch (option) {
    case ConnectionOption::autoConnect: co_await settings->setAutoConnect(value); break;
    case ConnectionOption::killSwitch: co_await settings->setKillSwitch(value); break;
    case ConnectionOption::dpiDirect: co_await settings->setDpiDirectEnabled(value); break;
    case ConnectionOption::adsBlock: co_await settings->setAdsBlockEnabled(value); break;
  }
  // A setter that throws leaves the coroutine before this line, so the service is not asked to
  // re-apply after a failed write.
  co_await _reapply();
}

}  // namespace orvex

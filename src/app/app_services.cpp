/*
 * Builds the application's services in dependency order, connects them, and publishes them to the
 * QML engine. create uses the replacements found in AppSeams and makes its own stores where none
 * are given. Later objects hold references or raw pointers to earlier ones, so the destructor
 * takes everything down in the reverse order. Signal connections are made in a deliberate order
 * too, since slots on the same thread run in the order they were connected. publishTo needs the
 * services that create has built, and what it publishes must not be used after they are destroyed.
 */
#include "app/app_services.h"

#include <QCoreApplication>
#include <QQmlEngine>
#include <QUrl>

#include "api/api_client.h"
#include "api/credential_stores.h"
#include "app/app_config.h"
#include "app/kill_switch_wiring.h"
#include "app/root_state.h"
#include "auth/real_auth_service.h"
#include "billing/subscription_service.h"
#include "core/async.h"
#include "core/client_log.h"
#include "core/logging.h"
#include "core/qml_registry.h"
#include "platform/install_folder.h"
#include "platform/preferences_store.h"
#include "platform/privileged_start.h"
#include "platform/secure_store.h"
#include "platform/system.h"
#include "platform/system_resume.h"
#include "router/app_router.h"
#include "settings/settings_service.h"
#include "settings/start_at_login_setting.h"
#include "support/support_service.h"
#include "vpn/engine/log_mask.h"
#include "vpn/killswitch/kill_switch.h"
#include "vpn/killswitch/kill_switch_backend.h"
#include "vpn/latency.h"
#include "vpn/vpn_service.h"
#ifndef Q_OS_WIN
#include <unistd.h>

#include "l10n/app_strings.h"
#include "vpn/engine/vpn_engine_helper_linux.h"
#endif

namespace orvex {

namespace {

// Each configuration's secrets are masked in the client's log from the moment it is in use.
void maskEachConfigurationInTheLog(VpnService& vpn) {
  // The lambda keeps the previous state between calls. For connecting, connected, connected,
  // disconnected, connected, it sets a mask at the second and the fifth status.
  QObject::connect(&vpn, &VpnService::statusEmitted, &vpn,
                   [vpn = &vpn, last = VpnConnectionState::disconnected](const VpnStatus& status) mutable {
                     // The ticker repeats "connected" every second; a new session's state is what counts.
                     const bool began = status.state == VpnConnectionState::connected && last != status.state;
                     // Updated before the early return, so that a disconnect is remembered and the
                     // next connected counts as a new session.
                     last = status.state;
                     if (!began || !vpn->currentConfig()) return;
                     // The mask is built once per session and moved into the callback, which then
                     // only applies it to each line. Nothing here removes it on disconnect.
                     ClientLog::instance().setMask([mask = singbox::LogMask(*vpn->currentConfig())](
                                                       const QString& line) { return mask.apply(line); });
                   });
}

// The api, settings and vpn members must already be built, since all three are dereferenced here.
std::unique_ptr<KillSwitch> buildKillSwitch(AppServices& services, std::unique_ptr<KillSwitchBackend> backend) {
  const QUrl apiUrl(services.api->baseUrl());
  auto killSwitch = std::make_unique<KillSwitch>(*services.settings, *services.vpn, std::move(backend), apiUrl.host());
  // An explicit port in the base URL wins, so 8443 stays 8443. Otherwise http gives 80 and every
  // other scheme 443.
  killSwitch->setApiPort(quint16(apiUrl.port(apiUrl.scheme() == QLatin1String("http") ? 80 : 443)));
  // An elevated client whose folder others can change runs their code as administrator: said once
  // here and on the option's row; it still runs.
  if (privileged::processIsPrivileged() &&
      install_folder::writableByNonAdministrators(QCoreApplication::applicationDirPath())) {
    qCWarning(lcEngine).noquote()
        << "[VpnEngineWindows] the app's folder or sing-box.exe in it can be changed without administrator rights; "
           "install OrvexProxy with its installer into Program Files";
    killSwitch->setInstallFolderUnsafe(true);
  }
  // Quitting ends the session like a disconnect; only a crash leaves the block in place.
  killSwitch->liftWhenApplicationQuits();
  // Before the root's launch connect, which re-plans a kept block.
  startWithoutWaiting(killSwitch->adoptLeftover(), QStringLiteral("[KillSwitch]"));
  return killSwitch;
}

}  // namespace

AppServices::AppServices() = default;
// Moving is harmless to the wiring: services point at each other's heap objects, never at the
// AppServices that owns them.
AppServices::AppServices(AppServices&&) noexcept = default;
AppServices& AppServices::operator=(AppServices&&) noexcept = default;

// The order is spelled out so that it does not depend on how the members are declared. Each object
// goes before those it points to.
AppServices::~AppServices() {
  // The platform engine outlives these settings.
  _engineTextsRead.reset();
  launcher.reset();
  router.reset();
  state.reset();
  startAtLogin.reset();
  // Goes before vpn and settings, because it was constructed with references to both.
  killSwitch.reset();
  resume.reset();
  vpn.reset();
  subscription.reset();
  auth.reset();
  api.reset();
  // Goes after api, whose token reader captured a raw pointer to this store.
  tokenStore.reset();
  settings.reset();
  // Null when the caller supplied the stores. Those are borrowed, so they are not destroyed here
  // and must outlive this object.
  ownSecure.reset();
  ownPreferences.reset();
}

AppServices AppServices::create(AppSeams seams) {
  AppServices services;
  AppConfig::loadVersionInfo();
  // The own stores come first because settings, the token store and the API client are all built
  // on them.
  if (!seams.preferences) services.ownPreferences = std::make_unique<PreferencesStore>();
  if (!seams.secure) services.ownSecure = std::make_unique<KeychainSecureStore>();
  PreferencesStore& preferences = seams.preferences ? *seams.preferences : *services.ownPreferences;
  SecureStore& secure = seams.secure ? *seams.secure : *services.ownSecure;
  services.settings = std::make_unique<SettingsService>(preferences);
  services.tokenStore = std::make_unique<TokenStore>(&secure, &preferences);
  // The lambda captures the store itself, not the local services object, which may be moved from
  // when create returns.
  TokenStore* tokenStore = services.tokenStore.get();
  // Without an auto-renew URL, the client derives it from the seam's base URL or falls back to the
  // build's constant.
  services.api = std::make_unique<ApiClient>([tokenStore] { return tokenStore->read(); }, std::move(seams.apiBaseUrl),
                                             std::nullopt, &preferences);
  services.auth = std::make_unique<RealAuthService>(*services.api, std::move(seams.openUrl), *services.tokenStore);
  services.subscription = std::make_unique<SubscriptionService>(*services.api, *services.auth);
  if (seams.engine) {
    services.vpn = std::make_unique<VpnService>(*services.api, *services.settings, *seams.engine);
  } else {
#ifndef Q_OS_WIN
    HelperVpnEngine& engine = platformHelperEngine();
    SettingsService* languageSource = services.settings.get();
    // The text is looked up each time the engine asks, so it follows a change of the app language.
    engine.setInUseText(
        [languageSource] { return AppStrings(languageSource->appLanguage())[QStringLiteral("vpn.inUseByOtherUser")]; });
    // A smart pointer used as a clean-up action: its deleter frees nothing but gives the engine an
    // empty callback. Otherwise the engine, which lives on, could read destroyed settings. With a
    // supplied engine the pointer stays null and resetting it does nothing.
    services._engineTextsRead = {languageSource, [](SettingsService*) { platformHelperEngine().setInUseText({}); }};
    if (::geteuid() == 0) {
      const QString note = QStringLiteral(
          "[VpnEngineLinux] The window runs as root; it need not: orvexproxy-helper does the privileged work.");
      qCWarning(lcEngine).noquote() << note;
      engine.setNote(note);
    }
#endif
    services.vpn = std::make_unique<VpnService>(*services.api, *services.settings);
  }
  // Connected before the root state exists, so that the first session it starts is masked as well.
  maskEachConfigurationInTheLog(*services.vpn);
  services.resume = std::make_unique<SystemResumeWatch>();
  // Without a backend factory killSwitch stays null. The wiring below is then skipped and
  // publishTo publishes a null pointer.
  if (seams.killSwitchBackend) services.killSwitch = buildKillSwitch(services, seams.killSwitchBackend());
  services.startAtLogin = std::make_unique<StartAtLoginSetting>(*services.settings, std::move(seams.startAtLogin));
  // create is an ordinary function and cannot await, so it may return before the refresh has
  // completed.
  startWithoutWaiting(services.startAtLogin->refresh(), QStringLiteral("[StartAtLogin]"));
  services.state = std::make_unique<VuzevAvoAppState>(services.auth.get(), services.vpn.get(), services.settings.get(),
                                                      services.subscription.get());
  VuzevAvoAppState* state = services.state.get();
  VpnService* vpn = services.vpn.get();
  SystemResumeWatch* resume = services.resume.get();
  // For both signals the root state's slot is connected first, so it resyncs before the VPN
  // service retries.
  QObject::connect(resume, &SystemResumeWatch::resumed, state, &VuzevAvoAppState::resyncNow);
  QObject::connect(resume, &SystemResumeWatch::networkChanged, state, &VuzevAvoAppState::resyncNow);
  QObject::connect(resume, &SystemResumeWatch::resumed, vpn, &VpnService::retrySoon);
  QObject::connect(resume, &SystemResumeWatch::networkChanged, vpn, &VpnService::retrySoon);
  if (services.killSwitch) wireKillSwitch(*services.killSwitch, services.auth.get(), *vpn, resume);
  // Last: on a sign-in or out the root state answers before the router redirects.
  services.router = std::make_unique<AppRouter>(services.auth.get());
  services.launcher = seams.launcher ? std::move(seams.launcher) : std::make_shared<DesktopUrlLauncher>();
  return services;
}

void AppServices::publishTo(QQmlEngine& engine) const {
  // The short-lived clients of the account and support screens reach the same backend as the
  // services, and read the token from the same store.
  const QString baseUrl = api->baseUrl();
  // The lambdas below hold copies and raw service pointers instead of this, so they stay valid if
  // AppServices is moved, though not once it is destroyed.
  TokenStore* tokens = tokenStore.get();
  const TokenReader readToken = [tokens] { return tokens->read(); };
  VpnService* vpnService = vpn.get();

  QmlServices qml;
  qml.publish<SettingsService>(settings.get());
  qml.publish<AuthService>(auth.get());
  qml.publish<SubscriptionService>(subscription.get());
  qml.publish<VpnService>(vpn.get());
  qml.publish<KillSwitch>(killSwitch.get());
  qml.publish<StartAtLoginSetting>(startAtLogin.get());
  qml.publish<AppRouter>(router.get());
  qml.provide(launcher);
  qml.provide(VersionLine{AppConfig::versionLine()});
  qml.provide(LatencySource{[vpnService] { return vpnService->selectorOptions(); },
                            [vpnService] { return vpnService->prefetchServers(); },
                            [vpnService](QString tag) { return vpnService->pingServerTag(std::move(tag)); }});
  // Each call makes a new client. It gets no preferences store, so it cannot serve fetchVpnConfig;
  // its auto-renew URL follows from baseUrl.
  qml.provide(ApiClientFactory([baseUrl, readToken] { return std::make_unique<ApiClient>(readToken, baseUrl); }));
  // The factory yields a shared_ptr, so ownership of the support client can be shared among its
  // users.
  qml.provide(std::make_shared<SharedSupportClient>(
      [baseUrl, readToken] { return std::make_shared<ApiClient>(readToken, baseUrl); }));
  qml.attachTo(engine);
}

}  // namespace orvex

#include <QApplication>
#include <QElapsedTimer>
#include <QQmlApplicationEngine>
#include <QQmlExtensionPlugin>
#include <QQuickWindow>
#include <QSystemTrayIcon>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <cstring>

#include "app/app_config.h"
#include "app/app_services.h"
#include "app/desktop_tray.h"
#include "app/kill_switch_wiring.h"
#include "app/root_app.h"
#include "api/api_client.h"
#include "auth/real_auth_service.h"
#include "core/async.h"
#include "core/logging.h"
#include "core/qml_registry.h"
#include "billing/subscription_service.h"
#include "build_config.h"
#include "platform/command_line_output.h"
#include "platform/install_folder.h"
#include "platform/platform_stores.h"
#include "platform/preferences_store.h"
#include "platform/process_identity.h"
#include "platform/privileged_start.h"
#include "platform/quit_signals.h"
#include "platform/secure_store.h"
#include "platform/single_instance.h"
#include "platform/system.h"
#include "settings/settings_service.h"
#include "ui/font_loader.h"
#include "vpn/killswitch/kill_switch.h"
#include "vpn/vpn_service.h"
#ifndef Q_OS_WIN
#include <unistd.h>

#include "core/logging.h"
#include "l10n/app_strings.h"
#include "vpn/engine/vpn_engine_helper_linux.h"
#endif

#include <QCoro/QCoroQml>

Q_IMPORT_QML_PLUGIN(OrvexPlugin)

namespace {

QString fromView(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

constexpr char kUsage[] =
    "Usage: OrvexProxy [option]\n"
    "Without an option the client's window opens.\n"
    "\n"
    "  --disable-kill-switch  Remove the kill switch's block left in the system (for example after the\n"
#ifdef Q_OS_WIN
    "                         client crashed while the block was up), then exit. Needs the same rights\n"
    "                         as the kill switch itself (administrator). A block that a running client\n"
    "                         holds is left in place, unless --force is given too, by an administrator.\n"
#else
    "                         client crashed while the block was up), then exit. The helper removes a\n"
    "                         block whose client no longer runs, and any block when root asks.\n"
#endif
    "  --help                 Show this text and exit.\n";

bool hasArgument(int argc, char* argv[], const char* wanted) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], wanted) == 0) return true;
  return false;
}

QCoro::Task<bool> openWithSystem(QString urlText) {
  orvex::DesktopUrlLauncher launcher;
  co_return co_await launcher.open(QUrl(urlText));
}

}  // namespace

int main(int argc, char* argv[]) {
  // Before anything of Qt reads them: an elevated or root client takes no code from a folder that
  // the user's unprivileged programs can name.
  argc = orvex::privileged::dropCodeLoadingInputs(argc, argv);
  QElapsedTimer sinceStart;
  sinceStart.start();

  // Both leave before any window, tray or single-instance claim, so they work beside a running client.
  if (hasArgument(argc, argv, "--help") || hasArgument(argc, argv, "-h")) {
    orvex::useParentConsole();
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (hasArgument(argc, argv, "--disable-kill-switch")) {
    orvex::useParentConsole();
    QCoreApplication core(argc, argv);
#ifdef Q_OS_WIN
    orvex::RecoveryOptions options;
    options.force = hasArgument(argc, argv, "--force");
    options.administrator = orvex::privileged::processIsAdministrator();
    options.startTimeOf = &orvex::processStartTime;
    return orvex::runKillSwitchRecovery(*orvex::platformKillSwitchBackend(), options);
#else
    return orvex::runHelperKillSwitchRecovery();
#endif
  }

  // Widgets for the tray icon and its menu; the window itself is Qt Quick.
  QApplication app(argc, argv);
  orvex::privileged::confineLibraryPaths();
  QGuiApplication::setApplicationName(QStringLiteral("OrvexProxy"));
  QGuiApplication::setOrganizationName(QStringLiteral("OrvexProxy"));
  QGuiApplication::setApplicationVersion(fromView(orvex::build::kVersion));
  app.setProperty(orvex::kBuildNumberProperty, fromView(orvex::build::kBuildNumber));
  orvex::quitOnTerminationSignals();

  // A second launch shows the running client's window and leaves before building anything.
  orvex::SingleInstance instance;
  if (!instance.claim()) return instance.exitCode();
  // Tests stand for a machine where building the window takes long, while a second launch comes in.
  if (const int delayMs = qEnvironmentVariableIntValue("ORVEX_DELAY_WINDOW_MS"); delayMs > 0) QThread::msleep(delayMs);

  orvex::loadAppFonts();
  QCoro::Qml::registerTypes();

  orvex::PreferencesStore preferences;
  orvex::KeychainSecureStore secureStore;
  orvex::PlatformStores::preferences = &preferences;
  orvex::PlatformStores::secure = &secureStore;
  orvex::AppConfig::loadVersionInfo();

  orvex::AppServices services = orvex::AppServices::create(&openWithSystem, preferences);
#ifndef Q_OS_WIN
  {
    orvex::HelperVpnEngine& engine = orvex::platformHelperEngine();
    orvex::SettingsService* languageSource = services.settings.get();
    engine.setInUseText([languageSource] {
      return orvex::AppStrings(languageSource->appLanguage())[QStringLiteral("vpn.inUseByOtherUser")];
    });
    if (::geteuid() == 0) {
      const QString note = QStringLiteral(
          "[VpnEngineLinux] The window runs as root; it need not: orvexproxy-helper does the privileged work.");
      qCWarning(lcEngine).noquote() << note;
      engine.setNote(note);
    }
  }
#endif
  auto vpn = std::make_unique<orvex::VpnService>(*services.api, *services.settings);
  orvex::VpnService& vpnService = *vpn;
  orvex::SettingsService& settings = *services.settings;
  orvex::SubscriptionService* subscription = services.subscription.get();
  // Declared before the root, so that it outlives the QML that binds to it.
  orvex::KillSwitch killSwitch(settings, vpnService, orvex::platformKillSwitchBackend(),
                               QUrl(services.api->baseUrl()).host());
  const QUrl apiUrl(services.api->baseUrl());
  killSwitch.setApiPort(quint16(apiUrl.port(apiUrl.scheme() == QLatin1String("http") ? 80 : 443)));
  orvex::QmlInstance<orvex::KillSwitch>::current = &killSwitch;
  // An elevated client whose folder others can change runs their code as administrator: said once
  // here and on the option's row; it still runs.
  if (orvex::privileged::processIsPrivileged() &&
      orvex::install_folder::writableByNonAdministrators(QCoreApplication::applicationDirPath())) {
    qCWarning(lcEngine).noquote()
        << "[VpnEngineWindows] the app's folder or sing-box.exe in it can be changed without administrator rights; "
           "install OrvexProxy with its installer into Program Files";
    killSwitch.setInstallFolderUnsafe(true);
  }
  // Quitting ends the session like a disconnect; only a crash leaves the block in place.
  killSwitch.liftWhenApplicationQuits();
  // Before the root's launch connect, which re-plans a kept block.
  orvex::startWithoutWaiting(killSwitch.adoptLeftover(), QStringLiteral("[KillSwitch]"));
  orvex::AuthService* auth = services.auth.get();
  orvex::VuzevAvoApp root(std::move(services), std::move(vpn));
  orvex::wireKillSwitch(killSwitch, auth, vpnService, root.resumeWatch());
  if (!root.run()) return 1;

  orvex::DesktopTray tray(vpnService, settings, subscription, root.window(), QSystemTrayIcon::isSystemTrayAvailable());
  tray.setKillSwitch(&killSwitch);
  QObject::connect(&tray, &orvex::DesktopTray::quitRequested, &app, &QCoreApplication::quit, Qt::QueuedConnection);
  // Ctrl+Q in the window (Qt.quit() in QML) leaves the same way as the tray's Quit.
  QObject::connect(&root.engine(), &QQmlEngine::quit, &app, &QCoreApplication::quit, Qt::QueuedConnection);
  QObject::connect(&instance, &orvex::SingleInstance::activationRequested, &tray, &orvex::DesktopTray::showWindow);

  // Start-up measurement for tests and benchmarks: report the first frame and leave.
  if (qEnvironmentVariableIsSet("ORVEX_EXIT_AFTER_FIRST_FRAME")) {
    if (QQuickWindow* window = root.window()) {
      QObject::connect(
          window, &QQuickWindow::frameSwapped, &app,
          [&sinceStart] {
            std::fprintf(stderr, "first frame after %lld ms\n", static_cast<long long>(sinceStart.elapsed()));
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
          },
          Qt::SingleShotConnection);
    }
  }
  return app.exec();
}

#include <QApplication>
#include <QElapsedTimer>
#include <QQmlExtensionPlugin>
#include <QQuickWindow>
#include <QSystemTrayIcon>
#include <QTimer>

#include <cstdio>

#include "app/app_config.h"
#include "app/app_services.h"
#include "app/desktop_tray.h"
#include "app/root_app.h"
#include "billing/subscription_service.h"
#include "build_config.h"
#include "platform/platform_stores.h"
#include "platform/preferences_store.h"
#include "platform/quit_signals.h"
#include "platform/secure_store.h"
#include "platform/single_instance.h"
#include "platform/system.h"
#include "settings/settings_service.h"
#include "ui/font_loader.h"
#include "vpn/vpn_service.h"

#include <QCoro/QCoroQml>

Q_IMPORT_QML_PLUGIN(OrvexPlugin)

namespace {

QString fromView(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

QCoro::Task<bool> openWithSystem(QString urlText) {
  orvex::DesktopUrlLauncher launcher;
  co_return co_await launcher.open(QUrl(urlText));
}

}  // namespace

int main(int argc, char* argv[]) {
  QElapsedTimer sinceStart;
  sinceStart.start();

  // Widgets for the tray icon and its menu; the window itself is Qt Quick.
  QApplication app(argc, argv);
  QGuiApplication::setApplicationName(QStringLiteral("OrvexProxy"));
  QGuiApplication::setOrganizationName(QStringLiteral("OrvexProxy"));
  QGuiApplication::setApplicationVersion(fromView(orvex::build::kVersion));
  app.setProperty(orvex::kBuildNumberProperty, fromView(orvex::build::kBuildNumber));
  orvex::quitOnTerminationSignals();

  // A second launch shows the running client's window and leaves before building anything.
  orvex::SingleInstance instance;
  if (!instance.claim()) return 0;

  orvex::loadAppFonts();
  QCoro::Qml::registerTypes();

  orvex::PreferencesStore preferences;
  orvex::KeychainSecureStore secureStore;
  orvex::PlatformStores::preferences = &preferences;
  orvex::PlatformStores::secure = &secureStore;
  orvex::AppConfig::loadVersionInfo();

  orvex::AppServices services = orvex::AppServices::create(&openWithSystem, preferences);
  auto vpn = std::make_unique<orvex::VpnService>(*services.api, *services.settings);
  orvex::VpnService& vpnService = *vpn;
  orvex::SettingsService& settings = *services.settings;
  orvex::SubscriptionService* subscription = services.subscription.get();
  orvex::VuzevAvoApp root(std::move(services), std::move(vpn));
  if (!root.run()) return 1;

  orvex::DesktopTray tray(vpnService, settings, subscription, root.window(), QSystemTrayIcon::isSystemTrayAvailable());
  QObject::connect(&tray, &orvex::DesktopTray::quitRequested, &app, &QCoreApplication::quit, Qt::QueuedConnection);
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

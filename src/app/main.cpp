#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QQmlApplicationEngine>
#include <QQmlExtensionPlugin>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <optional>

#include "app/app_config.h"
#include "app/app_services.h"
#include "app/desktop_tray.h"
#include "app/root_app.h"
#include "build_config.h"
#include "core/async.h"
#include "core/client_log.h"
#include "core/logging.h"
#include "platform/command_line_output.h"
#include "platform/preferences_store.h"
#include "platform/privileged_start.h"
#include "platform/process_identity.h"
#include "platform/quit_signals.h"
#include "platform/single_instance.h"
#include "platform/start_at_login.h"
#include "platform/system.h"
#include "settings/settings_service.h"
#include "settings/start_at_login_setting.h"
#include "ui/font_loader.h"
#include "ui/window_upkeep.h"
#include "vpn/engine/log_mask.h"
#include "vpn/killswitch/kill_switch.h"
#include "vpn/killswitch/kill_switch_backend.h"
#include "vpn/vpn_service.h"
#ifndef Q_OS_WIN
#include "vpn/engine/vpn_engine_helper_linux.h"
#endif

#include <QCoro/QCoroQml>

Q_IMPORT_QML_PLUGIN(OrvexPlugin)

namespace {

QString fromView(std::string_view text) {
  return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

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
    "  --start-at-login on|off\n"
    "                         Start the client when this user signs in (on Windows a scheduled task\n"
    "                         \"OrvexProxy\" at logon with the highest privileges; on Linux an XDG\n"
    "                         autostart entry), or stop doing so, as the settings row does; then exit.\n"
    "  --at-login             What the entry starts the client with: hidden in the tray when there is\n"
    "                         one, connecting if auto-connect is on.\n"
    "  --help                 Show this text and exit.\n";

bool hasArgument(int argc, char* argv[], const char* wanted) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], wanted) == 0) return true;
  return false;
}

// The value after `name`, or none.
std::optional<QString> argumentValue(int argc, char* argv[], const char* name) {
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], name) == 0) return QString::fromLocal8Bit(argv[i + 1]);
  return std::nullopt;
}

QCoro::Task<> switchStartAtLogin(orvex::StartAtLoginSetting* setting, bool on) {
  const bool done = co_await setting->change(on);
  if (done)
    std::fprintf(stdout, "Start at login is %s.\n", on ? "on" : "off");
  else
    std::fprintf(stderr, "Could not change the start at login: %s\n", qPrintable(setting->failure()));
  std::fflush(stdout);
  QCoreApplication::exit(done ? 0 : 1);
}

// `--start-at-login on|off`, for the installer and the uninstaller.
int runStartAtLoginSwitch(int argc, char* argv[], const QString& value) {
  QCoreApplication core(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("OrvexProxy"));
  QCoreApplication::setOrganizationName(QStringLiteral("OrvexProxy"));
  if (value != QLatin1String("on") && value != QLatin1String("off")) {
    std::fputs("--start-at-login takes on or off.\n", stderr);
    return 2;
  }
  orvex::PreferencesStore preferences;
  orvex::SettingsService settings(preferences);
  orvex::StartAtLoginSetting setting(settings);
  const bool on = value == QLatin1String("on");
  // Said before it runs: where the system cannot do it (wine), the log still shows what was asked.
  std::fprintf(stdout, "Start at login: %s\n",
               qUtf8Printable(orvex::start_at_login::describe(on, QCoreApplication::applicationFilePath())));
  std::fflush(stdout);
  // Once the loop runs: the change may complete at once, and its exit() must reach a running loop.
  QTimer::singleShot(0, &core, [&setting, on] {
    orvex::startWithoutWaiting(switchStartAtLogin(&setting, on), QStringLiteral("[StartAtLogin]"));
  });
  return core.exec();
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

  if (hasArgument(argc, argv, "--start-at-login")) {
    orvex::useParentConsole();
    return runStartAtLoginSwitch(argc, argv, argumentValue(argc, argv, "--start-at-login").value_or(QString()));
  }
  const bool startedAtLogin = hasArgument(argc, argv, "--at-login");

  orvex::drawWithoutDepthBuffer();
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

  // The client's own log, masked as the engine's lines are, for a support ticket after a crash.
  orvex::ClientLog::instance().setMask(
      [mask = orvex::singbox::LogMask()](const QString& line) { return mask.apply(line); });
  orvex::ClientLog::instance().start(
      QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)).filePath(QStringLiteral("logs")));

  orvex::loadAppFonts();
  QCoro::Qml::registerTypes();

  orvex::AppSeams seams;
  seams.openUrl = &openWithSystem;
  seams.killSwitchBackend = &orvex::platformKillSwitchBackend;
  orvex::VuzevAvoApp root(orvex::AppServices::create(std::move(seams)));
  const orvex::AppServices& services = root.services();
  const bool trayAvailable = QSystemTrayIcon::isSystemTrayAvailable();
  // Started by the system at sign-in: into the tray, where there is one; the launch connect follows
  // the auto-connect option as at any start.
  root.setStartHidden(startedAtLogin && trayAvailable);
  if (!root.run()) return 1;

  orvex::DesktopTray tray(*services.vpn, *services.settings, services.subscription.get(), root.window(), trayAvailable);
  tray.setKillSwitch(services.killSwitch.get());
  tray.setRouter(services.router.get());
  QObject::connect(&tray, &orvex::DesktopTray::quitRequested, &app, &QCoreApplication::quit, Qt::QueuedConnection);
  // Ctrl+Q in the window (Qt.quit() in QML) leaves the same way as the tray's Quit.
  QObject::connect(&root.engine(), &QQmlEngine::quit, &app, &QCoreApplication::quit, Qt::QueuedConnection);
  QObject::connect(&instance, &orvex::SingleInstance::activationRequested, &tray, &orvex::DesktopTray::showWindow);

  // Start-up measurement for tests and benchmarks: report the first frame and leave. Reported
  // where the frame is swapped (the render thread): the work that waits for the first frame
  // comes after it on this thread and is no part of it.
  if (qEnvironmentVariableIsSet("ORVEX_EXIT_AFTER_FIRST_FRAME")) {
    if (QQuickWindow* window = root.window()) {
      QObject::connect(
          window, &QQuickWindow::frameSwapped, window,
          [&sinceStart] {
            std::fprintf(stderr, "first frame after %lld ms\n", static_cast<long long>(sinceStart.elapsed()));
            QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
          },
          static_cast<Qt::ConnectionType>(Qt::DirectConnection | Qt::SingleShotConnection));
    }
  }
  return app.exec();
}

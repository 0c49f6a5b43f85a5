// Renders the gallery's pages, the splash and the first routes to PNG files.
//   orvex_screenshots <output-dir>
// Run under Xvfb with QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=rhi (tests/ui/screenshots.sh kit).
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickView>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

#include "app/qml_services.h"
#include "platform/preferences_store.h"
#include "router/app_router.h"
#include "settings/settings_service.h"
#include "ui/font_loader.h"

// Needed for a statically linked plugin; without it the Orvex module's types would not be
// registered.
Q_IMPORT_QML_PLUGIN(OrvexPlugin)

namespace {

// A session whose status changes only through set(). It starts as unknown and restoreSession()
// does nothing, so the splash phase lasts until main() decides otherwise.
class ScriptedAuth : public orvex::AuthService {
 public:
  orvex::AuthStatus status() const override { return _status; }
  bool signingIn() const override { return false; }
  const std::optional<orvex::AppUser>& currentUser() const override { return _user; }
  QCoro::Task<> restoreSession() override { co_return; }
  QCoro::Task<> refreshProfile() override { co_return; }
  QCoro::Task<> signOut() override { co_return; }
  void set(orvex::AuthStatus status) {
    // Stored before the signal, so listeners that call status() in response read the new value.
    _status = status;
    Q_EMIT changed();
  }

 private:
  orvex::AuthStatus _status = orvex::AuthStatus::unknown;
  std::optional<orvex::AppUser> _user;
};

// Runs the event loop for at least `ms` milliseconds, letting animations and transitions advance
// between grabs.
void pump(int ms) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
}

bool grab(QQuickWindow* window, const QString& path) {
  const QImage image = window->grabWindow();
  // A null image counts as a failure and is logged as 0x0.
  const bool ok = !image.isNull() && image.save(path);
  std::fprintf(stderr, "%s %s (%dx%d)\n", ok ? "wrote" : "FAILED", qPrintable(path), image.width(), image.height());
  return ok;
}

// Shoots one gallery section in its own window. The sheet variant gets its own file name: "glass"
// gives gallery-glass.png, and with `openSheet` gallery-glass-sheet.png.
bool shootGallery(QQmlEngine& engine, const QString& dir, const QString& section, int height, bool openSheet = false) {
  QQuickView view(&engine, nullptr);
  view.setResizeMode(QQuickView::SizeRootObjectToView);
  // Must come before setSource(), which creates the root object with these properties.
  view.setInitialProperties({{"section", section}});
  view.setSource(QUrl(QStringLiteral("qrc:/qt/qml/Orvex/ui/kit/Gallery.qml")));
  if (view.status() != QQuickView::Ready) {
    for (const auto& e : view.errors()) std::fprintf(stderr, "%s\n", qPrintable(e.toString()));
    return false;
  }
  view.resize(430, height);
  view.show();
  pump(1500);
  if (openSheet) {
    QMetaObject::invokeMethod(view.rootObject(), "openSheet");
    pump(700);
  }
  return grab(&view, dir + "/gallery-" + section + (openSheet ? "-sheet" : "") + ".png");
}

}  // namespace

int main(int argc, char* argv[]) {
  QGuiApplication app(argc, argv);
  const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots");
  QDir().mkpath(dir);
  orvex::loadAppFonts();

  QTemporaryDir temp;
  // Preferences live in a temporary directory, so saved settings from earlier runs do not alter
  // the pictures.
  orvex::PreferencesStore prefs(temp.filePath("prefs.ini"));
  orvex::SettingsService settings(prefs, [] { return QStringLiteral("en"); });
  ScriptedAuth auth;
  orvex::AppRouter router(&auth);
  orvex::QmlServices services;
  services.publish<orvex::SettingsService>(&settings);
  services.publish<orvex::AuthService>(&auth);
  services.publish<orvex::AppRouter>(&router);

  bool ok = true;
  {
    // The gallery's engine is gone before the shell's is created; the services outlive both.
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    services.attachTo(engine);
    ok &= shootGallery(engine, dir, "controls", 880);
    ok &= shootGallery(engine, dir, "glass", 880);
    ok &= shootGallery(engine, dir, "glass", 880, true);
    ok &= shootGallery(engine, dir, "hero", 700);
    ok &= shootGallery(engine, dir, "motion", 520);
    ok &= shootGallery(engine, dir, "busy", 880);
  }

  QQmlApplicationEngine engine;
  engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
  services.attachTo(engine);
  engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Orvex/ui/shell/Main.qml")));
  // Null when Main.qml failed to load or its root is not a window; nothing further can be shot
  // then.
  auto* window = engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow*>(engine.rootObjects().first());
  if (!window) return 1;
  // Both splash grabs happen while the status is still unknown, at about 300 ms and 300 + 1300 =
  // 1600 ms after loading.
  pump(300);
  ok &= grab(window, dir + "/splash-early.png");
  pump(1300);
  ok &= grab(window, dir + "/splash.png");
  // From here on, status changes and router calls move the shell along; each pause lets the
  // transition end before the grab.
  auth.set(orvex::AuthStatus::signedOut);
  pump(900);
  ok &= grab(window, dir + "/login.png");
  auth.set(orvex::AuthStatus::signedIn);
  pump(900);
  ok &= grab(window, dir + "/home.png");
  router.goBranch(2);
  pump(600);
  ok &= grab(window, dir + "/profile.png");
  router.push("/settings");
  // Deliberately short: this grab falls within the transition, and the next one, about 120 + 600 =
  // 720 ms after the push, shows the page settled.
  pump(120);
  ok &= grab(window, dir + "/settings-fading-in.png");
  pump(600);
  ok &= grab(window, dir + "/settings.png");
  return ok ? 0 : 1;
}

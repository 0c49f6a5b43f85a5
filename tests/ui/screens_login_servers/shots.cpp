// Renders the login and servers screens, the server sheet's list and the compact picker to PNG
// files, in English and Russian.
//   orvex_screens_login_servers_shots <output-dir>
// Run under Xvfb with real OpenGL (tests/ui/screenshots.sh screens).
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickView>

#include <cstdio>
#include <functional>

#include "app/qml_services.h"
#include "harness.h"
#include "settings/settings_service.h"
#include "ui/font_loader.h"

// A statically linked QML plugin has to be imported by name, or the Orvex module's types would not
// be registered.
Q_IMPORT_QML_PLUGIN(OrvexPlugin)

namespace {

// Keeps the event loop turning for at least `ms` milliseconds, so that loading, timers and
// animations advance; a plain sleep would freeze them.
void pump(int ms) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// A window with the app's sky and one item on it; `setup` is QML run after creation with
// `item` bound to the shown item.
const char* kFrame = R"(
import QtQuick
import Orvex
import Orvex.Kit
Item {
    id: frame
    property alias item: loader.item
    property string source
    property int sourceWidth: 0
    Rectangle { anchors.fill: parent; color: "#05030A" }
    CosmicBackground { id: sky; anchors.fill: parent; running: false }
    SkyBlur { sky: sky }
    Loader {
        id: loader
        anchors.centerIn: frame.sourceWidth > 0 ? parent : undefined
        anchors.fill: frame.sourceWidth > 0 ? undefined : parent
        width: frame.sourceWidth > 0 ? frame.sourceWidth : undefined
        source: frame.source
    }
}
)";

// Delegates of views are visual children only, out of QObject::findChild's reach.
QQuickItem* findItem(QQuickItem* item, const QString& name) {
  // Depth first, with the item itself checked before its children; the first match wins and null
  // means none.
  if (item->objectName() == name) return item;
  for (QQuickItem* child : item->childItems())
    if (QQuickItem* found = findItem(child, name)) return found;
  return nullptr;
}

// Shows `source` in a fresh window, runs `step` on it if given, and saves the result. With
// `itemWidth` 0 the item fills the window; otherwise it is centred at that width. Returns false
// when the frame, the item or the image fails.
bool shoot(QQmlEngine& engine, const QString& path, const QString& source, int width, int height,
           const std::function<void(QQuickItem*)>& step = {}, int itemWidth = 0) {
  QQuickView view(&engine, nullptr);
  view.setResizeMode(QQuickView::SizeRootObjectToView);
  view.setColor(QColor("#05030A"));
  QQmlComponent frame(&engine);
  // The frame is compiled from memory; this URL only serves as the base for its relative names and
  // in error messages.
  frame.setData(kFrame, QUrl(QStringLiteral("qrc:/qt/qml/Orvex/ui/screens/ShotFrame.qml")));
  QObject* root = frame.createWithInitialProperties({{"source", source}, {"sourceWidth", itemWidth}});
  if (!root) {
    for (const auto& e : frame.errors()) std::fprintf(stderr, "%s\n", qPrintable(e.toString()));
    return false;
  }
  view.setContent(QUrl(), nullptr, root);
  view.resize(width, height);
  view.show();
  pump(1200);
  // The Loader leaves `item` null when the source fails to load, which the frame's own creation
  // does not report.
  auto* item = root->property("item").value<QQuickItem*>();
  if (!item) {
    std::fprintf(stderr, "FAILED to load %s\n", qPrintable(source));
    return false;
  }
  if (step) {
    step(item);
    // Gives the screen time to show what the step caused before the window is grabbed.
    pump(900);
  }
  const QImage image = view.grabWindow();
  const bool ok = !image.isNull() && image.save(path);
  std::fprintf(stderr, "%s %s\n", ok ? "wrote" : "FAILED", qPrintable(path));
  return ok;
}

}  // namespace

int main(int argc, char* argv[]) {
  QGuiApplication app(argc, argv);
  const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots");
  QDir().mkpath(dir);
  orvex::loadAppFonts();

  orvex::test::ScreensHarness harness;
  // Only these two tags get a latency; a measurement of another tag comes back empty.
  harness.latencies = {{QStringLiteral("Быстрый"), 42}, {QStringLiteral("Стелс § 2"), 150}};
  QQmlEngine engine;
  engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
  // Done before the first screen is created, since the screens read these services as they load.
  harness.publishTo(engine);
  engine.rootContext()->setContextProperty(QStringLiteral("harness"), &harness);

  const QString login = QStringLiteral("qrc:/qt/qml/Orvex/ui/screens/auth/LoginScreen.qml");
  const QString servers = QStringLiteral("qrc:/qt/qml/Orvex/ui/screens/servers/ServersScreen.qml");
  const QString sheet = QStringLiteral("qrc:/qt/qml/Orvex/ui/screens/servers/HomeServerPicker.qml");
  const QString picker = QStringLiteral("qrc:/qt/qml/Orvex/ui/screens/servers/ServerPicker.qml");

  auto codePhase = [](QQuickItem* screen) {
    // The address needs an '@', or the scripted requestEmailCode() rejects it and the code phase
    // is not reached.
    screen->findChild<QObject*>(QStringLiteral("loginEmailField"))->setProperty("text", "demo@orvex.test");
    QMetaObject::invokeMethod(screen->findChild<QObject*>(QStringLiteral("loginPrimaryButton")), "press");
  };
  auto failedTelegram = [](QQuickItem* screen) {
    // Relies on the scripted failure being "plain", its default, which the loop below restores
    // after the link shot.
    QMetaObject::invokeMethod(screen->findChild<QObject*>(QStringLiteral("loginTelegramButton")), "tapped");
  };

  // The Telegram wait when the system would not open the link: the note, the link, the cancel.
  auto telegramLinkNotOpened = [&harness](QQuickItem* screen) {
    // The outcome, the link and the gate are all set before the tap, because the sign-in reports
    // its link at once and then waits. The empty failure lets it succeed when released.
    harness.setTelegramFailure(QString());
    harness.setTelegramLink(QStringLiteral("https://t.me/orvexproxy_bot?start=login-5f2c9a"), false);
    harness.holdSignIn();
    QMetaObject::invokeMethod(screen->findChild<QObject*>(QStringLiteral("loginTelegramButton")), "tapped");
  };
  // Tab reaches the second legal link: its own mark, around it alone.
  auto privacyLinkFocused = [](QQuickItem* screen) {
    QQuickItem* terms = findItem(screen, QStringLiteral("loginTermsFocus"));
    if (!terms) return;
    terms->forceActiveFocus(Qt::TabFocusReason);
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    // Sent straight to the window, so focus moves through the regular Tab handling rather than
    // being set on the second link directly.
    QCoreApplication::sendEvent(screen->window(), &tab);
    QKeyEvent tabUp(QEvent::KeyRelease, Qt::Key_Tab, Qt::NoModifier);
    QCoreApplication::sendEvent(screen->window(), &tabUp);
  };

  // `&=` does not short-circuit: each later shot is still taken after a failure, and the exit code
  // reports it at the end.
  bool ok = true;
  for (const QString& lang : {QStringLiteral("en"), QStringLiteral("ru")}) {
    harness.settings().changeAppLanguage(lang);
    pump(100);
    const QString p = dir + QLatin1Char('/') + lang + QLatin1Char('-');
    ok &= shoot(engine, p + "login.png", login, 430, 900);
    ok &= shoot(engine, p + "login-code.png", login, 430, 900, codePhase);
    ok &= shoot(engine, p + "login-error.png", login, 430, 900, failedTelegram);
    ok &= shoot(engine, p + "login-telegram-link.png", login, 430, 900, telegramLinkNotOpened);
    // The sign-in from the last shot is still waiting. It reads telegramFailure only after its
    // wait, so it must finish before "plain" is put back, or it would fail instead of succeeding.
    harness.releaseSignIn();
    pump(100);
    harness.setTelegramFailure(QStringLiteral("plain"));
    ok &= shoot(engine, p + "login-privacy-focus.png", login, 430, 900, privacyLinkFocused);
    ok &= shoot(engine, p + "servers.png", servers, 430, 900);
    // An item 398 wide in a 430 window leaves a margin of (430 - 398) / 2 = 16 on either side.
    ok &= shoot(engine, p + "sheet-list.png", sheet, 430, 720, {}, 398);
    ok &= shoot(engine, p + "picker.png", picker, 430, 200);
  }
  // A chosen group, then a switch in progress.
  harness.settings().changeAppLanguage(QStringLiteral("en"));
  ok &= shoot(engine, dir + "/en-servers-switching.png", servers, 430, 900, [&](QQuickItem* screen) {
    // Connects first, then holds the backend, so the tap on the row starts a switch that is still
    // unfinished when the window is grabbed.
    harness.connectAndHoldBackend();
    QMetaObject::invokeMethod(findItem(screen, QStringLiteral("serverRow_stealth")), "tapped");
  });
  // Lets the held switch complete, so the picker is shot with the new group settled.
  harness.releaseBackend();
  pump(500);
  ok &= shoot(engine, dir + "/en-picker-stealth.png", picker, 430, 200);
  return ok ? 0 : 1;
}

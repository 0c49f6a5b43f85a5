// A window that is not shown (hidden to the tray, minimised, unmapped by the window manager) must
// cost nothing: no sky tick, no frame asked for, no looping animation. Counted, not timed: every
// counter stands still while the window is not shown and moves again once it is. The sky itself
// asks for frames only while a meteor crosses it.
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

#include <memory>

Q_IMPORT_QML_PLUGIN(OrvexPlugin)

namespace {

// The root's layering (sky, shared blur) with a glass panel and the kit's looping animations over
// it. Each step of a loop bumps a counter.
const char* kScene = R"(
import QtQuick
import QtQuick.Window
import Orvex
import Orvex.Kit

Window {
    id: window
    width: 360
    height: 640
    property int breaths: 0
    property int logoBreaths: 0
    property alias sky: sky
    CosmicBackground { id: sky; anchors.fill: parent }
    SkyBlur { sky: sky }
    Column {
        anchors.fill: parent
        GlassCard { width: 300; height: 120; title: "Glass" }
        AnimatedButton {
            width: 300; height: 52; text: "GO"; variant: "primary"
            onBreathValueChanged: window.breaths++
        }
        AnimatedLogo {
            width: 80; height: 80
            onBreathValueChanged: window.logoBreaths++
        }
    }
}
)";

// Bursts of meteors come 3 to 9 s apart, the first 1.2 s after the start, and last under 1.5 s.
constexpr int kBurstWaitMs = 12000;

struct Counts {
  int ticks, frameRequests, breaths, logoBreaths, frames;
};

}  // namespace

class HiddenWindowTest : public QObject {
  Q_OBJECT

  std::unique_ptr<QQmlEngine> engine;
  std::unique_ptr<QQuickWindow> window;
  int frames = 0;

  Counts counts() const {
    QObject* sky = window->property("sky").value<QObject*>();
    return {sky->property("tickCount").toInt(), sky->property("frameRequestCount").toInt(),
            window->property("breaths").toInt(), window->property("logoBreaths").toInt(), frames};
  }

 private Q_SLOTS:
  void init() {
    engine = std::make_unique<QQmlEngine>();
    engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(engine.get());
    component.setData(kScene, QUrl(QStringLiteral("qrc:/tst_hidden_window.qml")));
    QObject* object = component.create();
    QVERIFY2(object, qPrintable(component.errorString()));
    window.reset(qobject_cast<QQuickWindow*>(object));
    QVERIFY(window);
    frames = 0;
    connect(window.get(), &QQuickWindow::frameSwapped, this, [this] { ++frames; });
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
  }
  void cleanup() {
    window.reset();
    engine.reset();
  }

  void nothingRunsWhileTheWindowIsNotShown_data() {
    QTest::addColumn<bool>("minimise");
    QTest::newRow("hidden") << false;
    QTest::newRow("minimised") << true;
  }
  void nothingRunsWhileTheWindowIsNotShown() {
    QFETCH(bool, minimise);
    // Everything moves while the window is shown; the sky once a burst of meteors comes.
    const Counts start = counts();
    QTRY_VERIFY_WITH_TIMEOUT(counts().ticks > start.ticks + 3, kBurstWaitMs);
    QTRY_VERIFY(counts().breaths > start.breaths + 3);
    QTRY_VERIFY(counts().logoBreaths > start.logoBreaths + 3);

    if (minimise)
      window->showMinimized();
    else
      window->hide();
    QTRY_VERIFY(!window->isExposed() || window->windowStates().testFlag(Qt::WindowMinimized));
    QTest::qWait(50);  // the news of it reaches the animated parts
    const Counts hidden = counts();
    QTest::qWait(600);
    const Counts later = counts();
    QCOMPARE(later.ticks, hidden.ticks);
    QCOMPARE(later.frameRequests, hidden.frameRequests);
    QCOMPARE(later.breaths, hidden.breaths);
    QCOMPARE(later.logoBreaths, hidden.logoBreaths);
    if (!minimise) QCOMPARE(later.frames, hidden.frames);

    window->showNormal();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QTRY_VERIFY_WITH_TIMEOUT(counts().ticks > later.ticks + 3, kBurstWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(counts().frameRequests > later.frameRequests + 3, kBurstWaitMs);
    QTRY_VERIFY(counts().breaths > later.breaths + 3);
    QTRY_VERIFY(counts().logoBreaths > later.logoBreaths + 3);
    QTRY_VERIFY(counts().frames > later.frames + 3);
  }

  // Between bursts nothing in the sky moves: it takes no tick even while other animations keep
  // the window drawing.
  void skyStandsStillBetweenBursts() {
    QObject* sky = window->property("sky").value<QObject*>();
    QTRY_VERIFY_WITH_TIMEOUT(sky->property("meteorCount").toInt() > 0, kBurstWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(sky->property("meteorCount").toInt() == 0, 3000);
    const Counts quiet = counts();
    QTest::qWait(1000);  // the next burst is at least 1.5 s away
    const Counts later = counts();
    QCOMPARE(later.ticks, quiet.ticks);
    QVERIFY2(later.frames > quiet.frames + 10, "the breathing button keeps the window drawing");
    QVERIFY(later.breaths > quiet.breaths + 10);
    QTRY_VERIFY_WITH_TIMEOUT(counts().ticks > later.ticks + 3, kBurstWaitMs);
  }
};

QTEST_MAIN(HiddenWindowTest)
#include "tst_hidden_window.moc"

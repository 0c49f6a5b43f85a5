// What pages leave behind is released once they have gone and a frame has been drawn without
// them, never earlier and never on a clock: a window that draws nothing releases nothing yet.
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

#include <memory>

#include "support/keep_gl_driver.h"
#include "ui/window_upkeep.h"

Q_IMPORT_QML_PLUGIN(OrvexPlugin)

namespace {

// Two pages with something of their own on the graphics side (a picture's texture).
const char* kScene = R"(
import QtQuick
import QtQuick.Window

Window {
    width: 320
    height: 480
    property alias first: first
    property alias second: second
    Rectangle { id: first; anchors.fill: parent; color: "#123456"
        Text { anchors.centerIn: parent; text: "first page" } }
    Rectangle { id: second; anchors.fill: parent; color: "#654321"
        Text { anchors.centerIn: parent; text: "second page" } }
}
)";

}  // namespace

class WindowUpkeepTest : public QObject {
  Q_OBJECT

  std::unique_ptr<QQmlEngine> engine;
  std::unique_ptr<QQuickWindow> window;
  orvex::WindowUpkeep* upkeep = nullptr;
  int frames = 0;

  QQuickItem* page(const char* name) const { return window->property(name).value<QQuickItem*>(); }

 private Q_SLOTS:
  void init() {
    engine = std::make_unique<QQmlEngine>();
    QQmlComponent component(engine.get());
    component.setData(kScene, QUrl(QStringLiteral("qrc:/tst_window_upkeep.qml")));
    window.reset(qobject_cast<QQuickWindow*>(component.create()));
    QVERIFY2(window, qPrintable(component.errorString()));
    frames = 0;
    connect(
        window.get(), &QQuickWindow::frameSwapped, this, [this] { ++frames; }, Qt::QueuedConnection);
    upkeep = orvex::WindowUpkeep::instance();
    upkeep->watch(window.get());
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QTRY_VERIFY(frames > 0);
    orvex::test::keepGlDriverLoaded();
  }
  void cleanup() {
    upkeep->watch(nullptr);
    window.reset();
    engine.reset();
  }

  // Frames alone release nothing; a drop releases once, after the dropped page is deleted and a
  // frame without it is on screen.
  void releasesOnlyAfterThePagesHaveGone() {
    const int before = upkeep->releases();
    for (int i = 0; i < 5; ++i) {
      window->update();
      const int seen = frames;
      QTRY_VERIFY(frames > seen);
    }
    QCOMPARE(upkeep->releases(), before);

    QPointer<QQuickItem> dropped = page("first");
    bool deletedFirst = false;
    int framesAtRelease = -1;
    const int framesAtDrop = frames;
    connect(
        upkeep, &orvex::WindowUpkeep::released, this,
        [&] {
          deletedFirst = dropped.isNull();
          framesAtRelease = frames;
        },
        Qt::SingleShotConnection);
    dropped->deleteLater();
    upkeep->pagesDropped();
    QCOMPARE(upkeep->releases(), before);
    QTRY_COMPARE(upkeep->releases(), before + 1);
    QVERIFY2(deletedFirst, "released while the page was still there");
    // One frame for the page to go, one for the render thread to release what it used.
    QVERIFY2(framesAtRelease >= framesAtDrop + 2,
             qPrintable(QStringLiteral("released after %1 frame(s)").arg(framesAtRelease - framesAtDrop)));
  }

  // Pages dropped in one turn count once; pages dropped after a release get one of their own.
  void dropsCoalesceWithinATurn() {
    QFETCH(int, dropsPerTurn);
    QFETCH(int, turns);
    const int before = upkeep->releases();
    for (int turn = 0; turn < turns; ++turn) {
      const int start = upkeep->releases();
      for (int i = 0; i < dropsPerTurn; ++i) upkeep->pagesDropped();
      QTRY_COMPARE(upkeep->releases(), start + 1);
    }
    // Nothing more follows on its own.
    for (int i = 0; i < 3; ++i) {
      window->update();
      const int seen = frames;
      QTRY_VERIFY(frames > seen);
    }
    QCOMPARE(upkeep->releases(), before + turns);
  }
  void dropsCoalesceWithinATurn_data() {
    QTest::addColumn<int>("dropsPerTurn");
    QTest::addColumn<int>("turns");
    QTest::newRow("one drop") << 1 << 1;
    QTest::newRow("three drops in one turn") << 3 << 1;
    QTest::newRow("two drops, a release apart") << 2 << 2;
  }

  // The page that stays has just come in: once the window has drawn nothing for a moment, what
  // only its first frames used is released once more. Not while frames keep coming (an entry, a
  // burst of meteors), and only once: a still window is not released over and over.
  void releasesOnceMoreWhenSettled() {
    const int before = upkeep->releases();
    page("first")->deleteLater();
    upkeep->pagesDropped();
    QTRY_COMPARE(upkeep->releases(), before + 1);

    QTimer drawing;
    connect(&drawing, &QTimer::timeout, window.get(), &QQuickWindow::update);
    drawing.start(16);
    QTest::qWait(1500);
    QVERIFY2(frames > 20, qPrintable(QStringLiteral("only %1 frame(s) drawn").arg(frames)));
    QCOMPARE(upkeep->releases(), before + 1);

    drawing.stop();
    QTRY_COMPARE_WITH_TIMEOUT(upkeep->releases(), before + 2, 3000);
    QTest::qWait(1500);
    QCOMPARE(upkeep->releases(), before + 2);
  }

  // A window that is not drawing (hidden to the tray) keeps the drop until it draws again.
  void waitsForFramesNotForAClock() {
    const int before = upkeep->releases();
    window->hide();
    QTRY_VERIFY(!window->isExposed());
    QTest::qWait(50);
    page("second")->deleteLater();
    upkeep->pagesDropped();
    QTest::qWait(1500);
    QCOMPARE(upkeep->releases(), before);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QTRY_COMPARE(upkeep->releases(), before + 1);
  }
};

QTEST_MAIN(WindowUpkeepTest)
#include "tst_window_upkeep.moc"

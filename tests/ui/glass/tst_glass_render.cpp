// A glass panel shows the blurred sky that lies right behind it, wherever it is drawn: moved by
// itself or by any item above it, near the top of the window or the bottom, and nothing but the
// movement has to happen for the glass to follow. And the sky drawn in two parts (what stands
// still in a layer, the meteors over it) looks as the sky drawn in one, with the meteors passing
// behind whatever stands on the sky.
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

#include <cstdlib>
#include <memory>

#include "support/keep_gl_driver.h"

Q_IMPORT_QML_PLUGIN(OrvexPlugin)

namespace {

// A still sky of four coloured quarters under an opaque black cover, so what shows at the glass
// is only what the glass itself draws.
const char* kScene = R"(
import QtQuick
import QtQuick.Window
import Orvex
import Orvex.Kit

Window {
    width: 400
    height: 400
    color: "black"
    property alias mover: mover
    property alias glass: glass
    Item {
        id: sky
        anchors.fill: parent
        Rectangle { x: 0; y: 0; width: 200; height: 200; color: "#ff0000" }
        Rectangle { x: 200; y: 0; width: 200; height: 200; color: "#00ff00" }
        Rectangle { x: 0; y: 200; width: 200; height: 200; color: "#0000ff" }
        Rectangle { x: 200; y: 200; width: 200; height: 200; color: "#ffffff" }
    }
    SkyBlur { sky: sky }
    Rectangle { anchors.fill: parent; color: "black" }
    Item {
        id: mover
        Item {
            x: 20
            y: 20
            Frosted { id: glass; x: 50; y: 50; width: 60; height: 60; radius: 12 }
        }
    }
}
)";

const char* kSkies = R"(
import QtQuick
import QtQuick.Window
import Orvex
import Orvex.Kit

Window {
    width: 400
    height: 600
    color: "magenta"
    CosmicBackground { x: 0; width: 200; height: 600; running: false }
    CosmicSky { x: 200; width: 200; height: 600; running: false }
}
)";

// A checkerboard of opaque squares standing on a running sky: meteors must show between the
// squares and never on them. The board has an even number of squares each way, so a cover read
// upside down or mirrored would put the meteors on the squares.
const char* kCoveredSky = R"(
import QtQuick
import QtQuick.Window
import Orvex
import Orvex.Kit

Window {
    width: 400
    height: 400
    color: "magenta"
    property alias sky: sky
    CosmicSky {
        id: sky
        anchors.fill: parent
        running: true
        Grid {
            columns: 20
            Repeater {
                model: 400
                Rectangle {
                    required property int index
                    width: 20
                    height: 20
                    color: (Math.floor(index / 20) + index % 20) % 2 ? "#404040" : "transparent"
                }
            }
        }
    }
}
)";

// On black: a radial glow from white to transparent, and a white square with a red glow of
// reach 10 around it.
const char* kGlows = R"(
import QtQuick
import QtQuick.Window
import Orvex
import Orvex.Kit

Window {
    width: 400
    height: 200
    color: "black"
    RadialGlow { x: 0; y: 0; width: 200; height: 200; color0: "white"; color1: "#00FFFFFF"; stop1: 1 }
    TextGlow { x: 250; y: 50; width: 100; height: 100; source: square; color: "red"; blur: 10 }
    Rectangle { id: square; x: 250; y: 50; width: 100; height: 100; color: "white" }
}
)";

}  // namespace

class GlassRenderTest : public QObject {
  Q_OBJECT

  std::unique_ptr<QQmlEngine> engine;
  std::unique_ptr<QQuickWindow> window;

  // The colour at the middle of the glass, as the window shows it.
  QColor glassCentre() {
    auto* glass = window->property("glass").value<QQuickItem*>();
    const QPointF centre = glass->mapToScene(QPointF(glass->width() / 2, glass->height() / 2));
    const QImage frame = window->grabWindow();
    const qreal dpr = frame.devicePixelRatio();
    return frame.pixelColor(int(centre.x() * dpr), int(centre.y() * dpr));
  }

  // A window of its own from QML text, shown and exposed; null (with the test failed) otherwise.
  std::unique_ptr<QQuickWindow> show(const char* qml) {
    QQmlComponent component(engine.get());
    component.setData(qml, QUrl(QStringLiteral("qrc:/tst_glass_render_window.qml")));
    std::unique_ptr<QQuickWindow> shown(qobject_cast<QQuickWindow*>(component.create()));
    if (!shown) {
      QTest::qFail(qPrintable(component.errorString()), __FILE__, __LINE__);
      return nullptr;
    }
    shown->show();
    if (!QTest::qWaitForWindowExposed(shown.get())) {
      QTest::qFail("the window was not exposed", __FILE__, __LINE__);
      return nullptr;
    }
    return shown;
  }

 private Q_SLOTS:
  void initTestCase() {
    engine = std::make_unique<QQmlEngine>();
    engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(engine.get());
    component.setData(kScene, QUrl(QStringLiteral("qrc:/tst_glass_render.qml")));
    window.reset(qobject_cast<QQuickWindow*>(component.create()));
    QVERIFY2(window, qPrintable(component.errorString()));
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    if (window->rendererInterface()->graphicsApi() != QSGRendererInterface::OpenGL)
      QSKIP("glass needs OpenGL: run under an X server with QSG_RHI_BACKEND=opengl");
    orvex::test::keepGlDriverLoaded();
  }
  void cleanupTestCase() {
    window.reset();
    engine.reset();
  }

  // The planet's glows, drawn by the kit's own shaders: the gradient runs from its centre to the
  // edge of its box, and a glow falls off outside its source as a Gaussian of a third of its
  // reach (half strength at the edge, nothing past the reach) without covering the source.
  void glowsFallOffAsTheyShould() {
    const auto glows = show(kGlows);
    QVERIFY(glows);
    QTest::qWait(200);
    const QImage frame = glows->grabWindow().convertToFormat(QImage::Format_RGB32);
    const qreal dpr = frame.devicePixelRatio();
    const auto at = [&](int x, int y) { return frame.pixelColor(int(x * dpr), int(y * dpr)); };
    const auto near = [](int seen, int expected) { return std::abs(seen - expected) <= 8; };
    struct Probe {
      int x, y;
      int red, green;
      const char* where;
    };
    const Probe probes[] = {
        {100, 100, 255, 255, "glow centre"},
        {150, 100, 128, 128, "glow halfway out"},
        {100, 25, 64, 64, "glow three quarters out"},
        {199, 100, 0, 0, "glow edge"},
        {10, 10, 0, 0, "glow corner, outside the circle"},
        {300, 100, 255, 255, "the source itself"},
        {249, 100, 113, 0, "shadow at the source's edge"},
        {246, 100, 38, 0, "shadow a sigma out"},
        {238, 100, 0, 0, "shadow past its reach"},
        {300, 39, 0, 0, "shadow past its reach, above"},
    };
    for (const Probe& p : probes) {
      const QColor c = at(p.x, p.y);
      QVERIFY2(
          near(c.red(), p.red) && near(c.green(), p.green),
          qPrintable(QStringLiteral("%1 at %2,%3: %4").arg(QLatin1String(p.where)).arg(p.x).arg(p.y).arg(c.name())));
    }
  }

  void showsTheSkyRightBehindIt_data() {
    QTest::addColumn<QPointF>("moveBy");
    QTest::addColumn<QColor>("expected");
    // The glass's middle starts at (100, 100), inside the red quarter.
    QTest::newRow("where it was laid out") << QPointF(0, 0) << QColor(0xff, 0, 0);
    QTest::newRow("moved right") << QPointF(200, 0) << QColor(0, 0xff, 0);
    QTest::newRow("moved down") << QPointF(0, 200) << QColor(0, 0, 0xff);
    QTest::newRow("moved both ways") << QPointF(200, 200) << QColor(0xff, 0xff, 0xff);
    QTest::newRow("back again") << QPointF(0, 0) << QColor(0xff, 0, 0);
  }
  void showsTheSkyRightBehindIt() {
    QFETCH(QPointF, moveBy);
    QFETCH(QColor, expected);
    auto* mover = window->property("mover").value<QQuickItem*>();
    mover->setPosition(moveBy);
    QTest::qWait(50);
    const QColor seen = glassCentre();
    const int off = std::abs(seen.red() - expected.red()) + std::abs(seen.green() - expected.green()) +
                    std::abs(seen.blue() - expected.blue());
    QVERIFY2(off < 24, qPrintable(QStringLiteral("saw %1, expected %2").arg(seen.name(), expected.name())));
  }

  void skyInTwoPartsLooksAsOne() {
    const auto skies = show(kSkies);
    if (!skies) return;
    const QImage frame = skies->grabWindow().convertToFormat(QImage::Format_RGB32);
    const int half = frame.width() / 2;
    QVERIFY2(frame.pixel(half / 2, frame.height() / 2) != qRgb(255, 0, 255), "no sky was drawn");
    int worst = 0;
    for (int y = 0; y < frame.height(); ++y)
      for (int x = 0; x < half; ++x) {
        const QRgb a = frame.pixel(x, y), b = frame.pixel(x + half, y);
        worst = std::max(
            {worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
      }
    QVERIFY2(worst <= 2, qPrintable(QStringLiteral("a channel differs by %1").arg(worst)));
  }

  void meteorsPassBehindWhatCoversTheSky() {
    const auto covered = show(kCoveredSky);
    if (!covered) return;
    auto* meteors = covered->property("sky").value<QQuickItem*>()->property("meteors").value<QObject*>();
    QVERIFY(meteors);
    const auto grab = [&] { return covered->grabWindow().convertToFormat(QImage::Format_RGB32); };
    const auto flying = [&] { return meteors->property("meteorCount").toInt(); };
    // Between bursts (3 to 9 s apart): the sky and the board alone.
    QVERIFY(QTest::qWaitFor([&] { return flying() == 0; }, 12000));
    const QImage still = grab();
    const qreal dpr = still.devicePixelRatio();
    QVERIFY(QTest::qWaitFor([&] { return flying() > 0; }, 12000));

    int seenBetween = 0;
    for (int frame = 0; frame < 40 && flying() > 0; ++frame) {
      QTest::qWait(50);
      const QImage now = grab();
      for (int y = 0; y < now.height(); ++y)
        for (int x = 0; x < now.width(); ++x) {
          const QRgb a = still.pixel(x, y), b = now.pixel(x, y);
          const int change =
              std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
          const bool onSquare = (int(y / dpr) / 20 + int(x / dpr) / 20) % 2 == 1;
          if (onSquare)
            QVERIFY2(change <= 2, qPrintable(QStringLiteral("a meteor shows on a square at %1,%2").arg(x).arg(y)));
          else if (change > 10)
            ++seenBetween;
        }
    }
    QVERIFY2(seenBetween > 0, "no meteor showed between the squares");
  }
};

QTEST_MAIN(GlassRenderTest)
#include "tst_glass_render.moc"

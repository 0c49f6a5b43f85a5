// bench_kit_render            runs every scenario, each in a child process, and prints a table
// bench_kit_render <scenario> runs one: bare | sky | glass:<panels>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>

#include <atomic>
#include <cstdio>

#include "app/qml_services.h"
#include "platform/preferences_store.h"
#include "settings/settings_service.h"
#include "ui/font_loader.h"

// The QML module is linked statically, so this reference keeps its plugin in the binary; without
// it the `import Orvex` lines could not resolve.
Q_IMPORT_QML_PLUGIN(OrvexPlugin)

namespace {

constexpr int kWarmupMs = 1500;
constexpr int kMeasureMs = 6000;

// User plus system time of the whole process, so work on a render thread counts as well as the
// main thread's.
double cpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
}

// Waits in the event loop, sleeping between events: a busy wait would be measured as the window's cost.
void idle(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// A high-water mark that never falls, and on Linux in KiB: startup is included, and scenarios
// sharing one process would inherit each other's peak.
long peakRssKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// The endless animation keeps the scene changing, so frames keep coming and give the baseline cost
// of a nearly empty window.
const char* kBare = R"(
import QtQuick
Item {
    width: 430; height: 880
    Rectangle { color: "#05030A"; anchors.fill: parent }
    Rectangle {
        width: 80; height: 80; color: "red"; y: 400
        NumberAnimation on x { from: 0; to: 350; duration: 2000; loops: Animation.Infinite }
    }
}
)";

const char* kSky = R"(
import QtQuick
import Orvex
import Orvex.Kit
Item {
    width: 430; height: 880
    CosmicSky { anchors.fill: parent }
}
)";

int runScenario(const QString& scenario, orvex::SettingsService& settings) {
  // Declared before the view, so it is destroyed after the view that uses it.
  QQmlEngine engine;
  engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
  orvex::QmlServices().publish<orvex::SettingsService>(&settings).attachTo(engine);
  QQuickView view(&engine, nullptr);
  view.setResizeMode(QQuickView::SizeRootObjectToView);
  if (scenario == "bare" || scenario == "sky") {
    QQmlComponent component(&engine);
    component.setData(scenario == "bare" ? kBare : kSky, QUrl(QStringLiteral("bench.qml")));
    auto* item = qobject_cast<QQuickItem*>(component.create());
    if (!item) {
      std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
      return 2;
    }
    view.setContent(QUrl(), nullptr, item);
  } else if (scenario.startsWith("glass:")) {
    // Must precede setSource(), which creates the root object with these values. "glass:12" gives
    // 12 panels; text that is not a number gives 0.
    view.setInitialProperties({{"section", "busy"}, {"panels", scenario.mid(6).toInt()}});
    view.setSource(QUrl(QStringLiteral("qrc:/qt/qml/Orvex/Kit/ui/kit/Gallery.qml")));
  } else {
    std::fprintf(stderr, "unknown scenario %s\n", qPrintable(scenario));
    return 2;
  }
  if (!view.rootObject()) return 2;
  view.resize(430, 880);
  view.show();

  std::atomic<int> frames = 0;
  // With the threaded render loop this signal comes from the render thread. The direct connection
  // counts there at once, without queuing an event to the main thread, hence the atomic counter.
  QObject::connect(
      &view, &QQuickWindow::frameSwapped, &view, [&frames] { ++frames; }, Qt::DirectConnection);
  idle(kWarmupMs);
  // Both counters are read after the warm-up and subtracted later, which leaves loading and first
  // frames out of the averages.
  const int framesBefore = frames;
  const double cpuBefore = cpuSeconds();
  QElapsedTimer wall;
  wall.start();
  idle(kMeasureMs);
  const double cpu = cpuSeconds() - cpuBefore;
  const int measured = frames - framesBefore;
  const double seconds = wall.elapsed() / 1000.0;
  // Five fields separated by spaces, in the order the parent splits them, so a scenario name must
  // not contain a space. 3 s of CPU over 360 frames prints 8.333.
  std::printf("%s %d %.3f %.3f %ld\n", qPrintable(scenario), measured, measured > 0 ? cpu * 1000 / measured : 0.0,
              measured / seconds, peakRssKiB());
  return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc > 1) {
    QGuiApplication app(argc, argv);
    orvex::loadAppFonts();
    QTemporaryDir temp;
    // Settings live in a temporary folder, so a run neither reads nor changes the user's own
    // preferences.
    orvex::PreferencesStore prefs(temp.filePath("prefs.ini"));
    orvex::SettingsService settings(prefs, [] { return QStringLiteral("en"); });
    return runScenario(QString::fromLocal8Bit(argv[1]), settings);
  }
  QCoreApplication app(argc, argv);
  // "bare" stays first: later rows divide by its figure, and show 0.00x if it failed.
  const QStringList scenarios{"bare", "sky", "glass:2", "glass:6", "glass:12"};
  std::printf("%-10s %8s %14s %8s %10s %9s\n", "scenario", "frames", "cpu ms/frame", "fps", "peak MiB", "vs bare");
  double bare = 0;
  for (const QString& scenario : scenarios) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {scenario});
    // Far above the 7.5 s a child spends waiting, so only a stuck child reaches the limit; the
    // remaining scenarios still run.
    if (!child.waitForFinished(60000) || child.exitCode() != 0) {
      std::printf("%-10s failed\n", qPrintable(scenario));
      continue;
    }
    const QStringList f = QString::fromUtf8(child.readAllStandardOutput()).trimmed().split(' ');
    if (f.size() < 5) continue;
    const double perFrame = f[2].toDouble();
    if (scenario == "bare") bare = perFrame;
    std::printf("%-10s %8s %14.2f %8.1f %10.1f %8.2fx\n", qPrintable(scenario), qPrintable(f[1]), perFrame,
                f[3].toDouble(), f[4].toDouble() / 1024.0, bare > 0 ? perFrame / bare : 0.0);
    std::fflush(stdout);
  }
  return 0;
}

// What the client's screens cost to show, beside a bare animated Qt Quick window measured in the
// same run: CPU time of the whole process per frame (every thread: main, render, llvmpipe), the
// frame rate reached, resident memory, the first frame, and what a window that is not shown costs.
// The client is the real one, signed in against the stand-in backend with the stand-in sing-box,
// driven through its screens the way a person would. Each scenario runs in a process of its own.
//
//   bench_screens [--repeat N] [--seconds S] [--route /path ...]
//       --route adds a state: the route pushed over the home, measured once it settles.
// Run through run.sh (an X server with real OpenGL and a private keyring).
#include <QCoro/QCoroQml>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "app/app_services.h"
#include "app/root_app.h"
#include "platform/preferences_store.h"
#include "platform/secure_store.h"
#include "router/app_router.h"
#include "support/await.h"
#include "support/dev_backend_process.h"
#include "support/quick_find.h"
#include "support/vpn_test_support.h"
#include "ui/font_loader.h"
#include "ui/window_upkeep.h"
#include "vpn/engine/vpn_engine_linux.h"
#include "vpn/vpn_service.h"

// The macro refers to the plugin's symbol, so a statically linked QML module is not dropped by the
// linker. It has to stand outside any namespace.
Q_IMPORT_QML_PLUGIN(OrvexPlugin)

using namespace orvex;

namespace {

// Runs before each measured span and is left out of its figures.
int gWarmMs = 2000;
// The default of 8 s is replaced in main, by --seconds in the parent and by ORVEX_BENCH_SECONDS in
// the children.
int gMeasureMs = 8000;

double cpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Takes the number out of a line such as "VmRSS:   123456 kB", which gives 123456. Returns 0 if
// the file can't be opened or has no such line.
long rssKiB() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLong();
  return 0;
}

// The first field is the average over one minute. It stays text because it is only printed, and
// "?" keeps its column filled when the file can't be read.
QString loadAverage() {
  QFile file(QStringLiteral("/proc/loadavg"));
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).section(' ', 0, 0) : QStringLiteral("?");
}

// Waits in the event loop, sleeping between events: a busy wait would be measured as the window's cost.
void idle(int ms) {
  // Events are still handled while this waits, so animations, replies and coroutines go on. The
  // wait may run a little over the time asked for.
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// Frames swapped by a window, counted from the render thread.
class FrameCounter {
 public:
  explicit FrameCounter(QQuickWindow* window) {
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window, [this] { ++_frames; }, Qt::DirectConnection);
  }
  int frames() const { return _frames; }

 private:
  // Atomic because the render thread may add to it while the main thread reads it.
  std::atomic<int> _frames{0};
};

// One line per measured state: "state <name> <frames> <cpu s> <wall s> <rss KiB> <load>".
void measureState(const QString& name, const FrameCounter& counter) {
  idle(gWarmMs);
  // Frames and CPU time are running totals, so both are read before and after the span. A counter
  // going from 100 to 580 in 8 s means 480 frames, or 60 a second.
  const int frames = counter.frames();
  const double cpu = cpuSeconds();
  // The real length of the wait is measured, since the timer can fire late and the rates are
  // divided by it.
  QElapsedTimer wall;
  wall.start();
  idle(gMeasureMs);
  // The field order is what runChild() reads back by index. The fields are split at spaces, so a
  // state's name must not contain one.
  std::printf("state %s %d %.4f %.4f %ld %s\n", qPrintable(name), counter.frames() - frames, cpuSeconds() - cpu,
              wall.nsecsElapsed() / 1e9, rssKiB(), qPrintable(loadAverage()));
  std::fflush(stdout);
}

// A Window of the client's size with one animation, as Qt's own qml tool would run it.
const char* kBareWindow = R"(
import QtQuick
import QtQuick.Window
Window {
    width: 430; height: 880; visible: true; color: "#05030A"
    Rectangle {
        width: 80; height: 80; color: "red"; y: 400
        NumberAnimation on x { from: 0; to: 350; duration: 2000; loops: Animation.Infinite }
    }
}
)";

int runBare(bool firstFrameOnly) {
  QQmlApplicationEngine engine;
  engine.loadData(kBareWindow);
  auto* window = engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow*>(engine.rootObjects().first());
  if (!window) return 2;
  if (firstFrameOnly) {
    // As the client reports it: where the frame is swapped, on the render thread.
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [] {
          std::printf("first-frame\n");
          std::fflush(stdout);
          QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        },
        static_cast<Qt::ConnectionType>(Qt::DirectConnection | Qt::SingleShotConnection));
    return QGuiApplication::exec();
  }
  FrameCounter counter(window);
  measureState(QStringLiteral("bare"), counter);
  return 0;
}

// The client in this process, over the stand-ins, with just enough hands to reach each screen.
class ClientDriver {
 public:
  ~ClientDriver() {
    _app.reset();
    _engine.reset();
    _backend.stop();
  }

  bool boot() {
    if (!_backend.start(QStringLiteral(ORVEX_DEV_BACKEND_PATH))) {
      std::fprintf(stderr, "stand-in backend: %s\n", qPrintable(_backend.output()));
      return false;
    }
    QCoro::Qml::registerTypes();
    loadAppFonts();
    _secure = std::make_unique<KeychainSecureStore>(QStringLiteral("OrvexProxyBench"));
    _preferences = std::make_unique<PreferencesStore>(_dir.filePath(QStringLiteral("prefs.ini")));
    orvex::test::runTask(_preferences->setString(QStringLiteral("settings.language"), QStringLiteral("en")));
    const LinuxSingBoxOptions options =
        test::standInEngineOptions(_dir, QStringLiteral(ORVEX_SINGBOX_STANDIN_PATH), QStringLiteral("state"));
    if (!QFileInfo(options.applicationDirectory + QStringLiteral("/sing-box")).isSymLink()) return false;
    // Route commands are recorded, never run: the machine's network stays as it is.
    _engine = std::make_unique<VpnEngineLinux>(options, std::make_shared<test::RecordingCommandRunner>());
    AppSeams seams;
    seams.preferences = _preferences.get();
    seams.secure = _secure.get();
    seams.openUrl = [](QString) -> QCoro::Task<bool> { co_return true; };
    seams.apiBaseUrl = _backend.apiBaseUrl();
    seams.engine = _engine.get();
    // Nothing is written into the machine's sign-in programs.
    seams.startAtLogin = [](bool) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
    _app = std::make_unique<VuzevAvoApp>(AppServices::create(std::move(seams)));
    if (!_app->run() || !window()) return false;
    _counter = std::make_unique<FrameCounter>(window());
    return true;
  }

  QQuickWindow* window() const { return _app ? _app->window() : nullptr; }
  const FrameCounter& counter() const { return *_counter; }

  // Signs in by email: the first click asks for a code, which is then fetched from the backend,
  // and the second click on the same button submits it. It succeeds once the planet on the home
  // screen is found.
  bool signIn() {
    const QString email = QStringLiteral("demo@orvex.test");
    if (!settled(QStringLiteral("loginEmailField"))) return false;
    // The text is set as a property rather than typed. find() can't miss here, because settled()
    // has just found the field.
    find(QStringLiteral("loginEmailField"))->setProperty("text", email);
    if (!click(QStringLiteral("loginPrimaryButton"))) return false;
    const QString code = _backend.emailCode(email);
    QObject* codeField = waitFor(QStringLiteral("loginCodeField"));
    if (code.isEmpty() || !codeField) return false;
    codeField->setProperty("text", code);
    return click(QStringLiteral("loginPrimaryButton")) && settled(QStringLiteral("homePlanet"), 20000);
  }

  bool connect() {
    return click(QStringLiteral("homePlanet")) &&
           waitForText(QStringLiteral("homeStatusLabel"), QStringLiteral("Connected"));
  }

  bool openServerSheet() {
    // Waiting for a row, not just for the sheet, means the list is filled and has stopped sliding
    // before the measurement starts.
    return click(QStringLiteral("homeServerPicker")) && settled(QStringLiteral("serverRow_stealth"));
  }

  void closeSheet() {
    QTest::keyClick(window(), Qt::Key_Escape);
    idle(800);
  }

  bool push(const QString& route) {
    if (!_app->services().router || !_app->services().router->push(route)) return false;
    idle(1200);  // the page's transition and its first requests
    return true;
  }

  bool home() {
    if (!_app->services().router || !_app->services().router->go(QStringLiteral("/home"))) return false;
    idle(1200);
    return true;
  }

  bool back() {
    if (!_app->services().router || !_app->services().router->pop()) return false;
    idle(800);
    return true;
  }

  // Unmapped by the window system, as a window manager does when it minimises a window.
  bool unmap(bool mapped) {
    const QString id = QString::number(window()->winId());
    if (QProcess::execute(
            QStringLiteral("xdotool"),
            {mapped ? QStringLiteral("windowmap") : QStringLiteral("windowunmap"), QStringLiteral("--sync"), id}) != 0)
      return false;
    QDeadlineTimer deadline(5000);
    while (window()->isExposed() != mapped && !deadline.hasExpired()) idle(20);
    return window()->isExposed() == mapped;
  }

 private:
  QObject* find(const QString& name) const { return test::findNamed(window(), name); }

  QObject* waitFor(const QString& name, int timeoutMs = 15000) {
    // Looks at least once, then every 50 ms. Gives null when the time is up.
    QDeadlineTimer deadline(timeoutMs);
    QObject* found = nullptr;
    while (!(found = find(name)) && !deadline.hasExpired()) idle(50);
    return found;
  }

  bool waitForText(const QString& name, const QString& text, int timeoutMs = 20000) {
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
      // The item is looked up again each time, so one that is rebuilt while the app changes state
      // is still found.
      if (QObject* item = find(name); item && item->property("text").toString() == text) return true;
      idle(50);
    }
    return false;
  }

  // The centre of an item once it has come to rest inside the window.
  std::optional<QPointF> settled(const QString& name, int timeoutMs = 15000) {
    // Having no value means that the item was not found in time or is not a QQuickItem.
    auto* item = qobject_cast<QQuickItem*>(waitFor(name, timeoutMs));
    if (!item) return std::nullopt;
    // The centre in scene coordinates: for an item of 100 by 40 it is the point (50, 20) of the
    // item, mapped through its parents.
    const auto centreOf = [item] { return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)); };
    QDeadlineTimer deadline(10000);
    QPointF centre = centreOf();
    for (;;) {
      idle(120);
      const QPointF now = centreOf();
      // At rest means the same centre in two looks 120 ms apart, so a page still sliding in is
      // waited for.
      const bool still = now == centre;
      centre = now;
      // An item can also rest outside the window, for example before its sheet slides in, so the
      // centre must lie inside too. After 10 s the last centre is returned whatever its state.
      if ((still && QRectF(QPointF(0, 0), window()->size()).contains(now)) || deadline.hasExpired()) return centre;
    }
  }

  bool click(const QString& name) {
    const auto centre = settled(name);
    if (!centre) return false;
    // A real mouse event at the centre takes the same path through the scene as a person's click,
    // including whatever lies on top of the item.
    QTest::mouseClick(window(), Qt::LeftButton, {}, centre->toPoint());
    return true;
  }

  test::DevBackendProcess _backend;
  // Declared before the stores and the engine, which keep files in it, so that it is removed after
  // them.
  QTemporaryDir _dir;
  std::unique_ptr<PreferencesStore> _preferences;
  std::unique_ptr<KeychainSecureStore> _secure;
  std::unique_ptr<VpnEngineLinux> _engine;
  std::unique_ptr<VuzevAvoApp> _app;
  std::unique_ptr<FrameCounter> _counter;
};

int fail(const char* what) {
  std::fprintf(stderr, "bench_screens: %s\n", what);
  return 3;
}

// Walks one signed-in client through its states, each starting where the last one ended; from
// "home-connected" on, the states are measured after connecting. The first step that fails ends
// the process with 3, and the parent then drops the states already printed too.
int runClient(const QStringList& extraRoutes) {
  ClientDriver client;
  if (!client.boot()) return fail("the client did not start");
  if (!client.signIn()) return fail("sign-in did not reach the home");
  const FrameCounter& counter = client.counter();
  measureState(QStringLiteral("home"), counter);

  if (!client.connect()) return fail("did not connect");
  measureState(QStringLiteral("home-connected"), counter);
  if (!client.openServerSheet()) return fail("the server sheet did not open");
  measureState(QStringLiteral("home-connected+server-sheet"), counter);
  client.closeSheet();

  if (!client.push(QStringLiteral("/servers"))) return fail("no servers list");
  measureState(QStringLiteral("servers"), counter);
  // The same list with ten more pages under it: what is not shown must not add to the cost.
  for (int i = 0; i < 10; ++i)
    if (!client.push(QStringLiteral("/servers"))) return fail("could not stack pages");
  measureState(QStringLiteral("servers,10-pages-below"), counter);
  // Eleven steps back: the ten stacked pages and the first list under them.
  for (int i = 0; i < 11; ++i) client.back();

  for (const QString& route : extraRoutes) {
    if (!client.push(route)) return fail("an extra route did not open");
    // The name drops the leading slash, so "/profile" is listed as "profile".
    measureState(route.mid(1), counter);
    // A route of another tab leaves that tab showing: start the next one from the home again.
    if (!client.home()) return fail("could not return to the home");
  }

  // The window system removes the window here while Qt still regards it as visible; hide() below
  // is the other case, where the app itself hides it.
  if (!client.unmap(false)) return fail("the window could not be unmapped (is xdotool installed?)");
  measureState(QStringLiteral("unmapped"), counter);
  if (!client.unmap(true)) return fail("the window did not come back");
  client.window()->hide();
  measureState(QStringLiteral("hidden"), counter);
  client.window()->show();
  idle(500);
  return 0;
}

// ---- the parent: runs the scenarios and prints the table -------------------------------------

struct State {
  // One parsed "state" line. The derived figures give 0 instead of dividing by zero.
  QString name;
  int frames = 0;
  double cpu = 0, wall = 0;
  long rss = 0;
  QString load;
  // CPU time of all threads for one frame: 1.2 s over 480 frames is 2.5 ms.
  double msPerFrame() const { return frames > 0 ? cpu * 1000 / frames : 0; }
  double fps() const { return wall > 0 ? frames / wall : 0; }
  // Percent of one core, so several busy threads can pass 100: 12 s of CPU in 8 s of wall time is
  // 150.
  double core() const { return wall > 0 ? cpu / wall * 100 : 0; }
};

// Runs this same program as a child in the mode named by the first argument and collects its
// states. An empty result means that it failed, ran over 20 minutes or printed no state.
std::vector<State> runChild(const QStringList& arguments) {
  QProcess child;
  // The child's errors go straight to the terminal, which leaves its standard output for the state
  // lines.
  child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  child.start(QCoreApplication::applicationFilePath(), arguments);
  std::vector<State> states;
  if (!child.waitForFinished(20 * 60 * 1000) || child.exitCode() != 0) {
    std::printf("%s failed (exit %d)\n", qPrintable(arguments.join(' ')), child.exitCode());
    return states;
  }
  for (const QString& line : QString::fromUtf8(child.readAllStandardOutput()).split('\n')) {
    const QStringList f = line.split(' ');
    // Skips the empty piece after the last line break and anything else the child prints.
    if (f.size() < 7 || f[0] != QLatin1String("state")) continue;
    states.push_back({f[1], f[2].toInt(), f[3].toDouble(), f[4].toDouble(), f[5].toLong(), f[6]});
  }
  return states;
}

// A HOME of the benchmark's own for a launched program: a fresh one for every launch is a
// first-ever launch (no QML or shader cache yet); one kept across launches is every later one.
class LaunchHome {
 public:
  LaunchHome() {
    QDir(_dir.path()).mkdir(QStringLiteral("run"));
    QFile::setPermissions(_dir.filePath(QStringLiteral("run")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  }
  QProcessEnvironment environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), _dir.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), _dir.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), _dir.filePath(QStringLiteral("cache")));
    // A runtime directory of its own, so a client already open does not answer for this one.
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), _dir.filePath(QStringLiteral("run")));
    return env;
  }

 private:
  QTemporaryDir _dir;
};

// Process start to its first frame on screen, in ms, as the parent sees it.
std::optional<double> firstFrame(const QString& program, const QStringList& arguments, const QByteArray& marker,
                                 const LaunchHome& home) {
  QProcess child;
  QProcessEnvironment env = home.environment();
  env.insert(QStringLiteral("ORVEX_EXIT_AFTER_FIRST_FRAME"), QStringLiteral("1"));
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::MergedChannels);
  QElapsedTimer clock;
  clock.start();
  child.start(program, arguments);
  QByteArray seen;
  std::optional<double> ms;
  while (!ms && child.waitForReadyRead(30000)) {
    seen += child.readAll();
    if (seen.contains(marker)) ms = clock.nsecsElapsed() / 1e6;
  }
  child.waitForFinished(30000);
  return ms;
}

// Resident memory of another process, in KiB, as `ps` or a task manager would read it.
long rssOfProcess(qint64 pid) {
  QFile status(QStringLiteral("/proc/%1/status").arg(pid));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLong();
  return 0;
}

// A program started as a user starts it, its resident memory read from outside once it has
// stood still for `settleMs`, then ended.
long rssFromOutside(const QString& program, const QStringList& arguments, const LaunchHome& home, int settleMs) {
  QProcess child;
  child.setProcessEnvironment(home.environment());
  child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  child.setStandardOutputFile(QProcess::nullDevice());
  child.start(program, arguments);
  if (!child.waitForStarted(10000)) return 0;
  idle(settleMs);
  const long rss = child.state() == QProcess::Running ? rssOfProcess(child.processId()) : 0;
  child.terminate();
  if (!child.waitForFinished(10000)) {
    child.kill();
    child.waitForFinished(5000);
  }
  return rss;
}

// Takes a copy, so sorting leaves the caller's order alone. With an even count it averages the
// middle two: 1, 2, 3, 4 gives 2.5.
double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// The values 2, 1, 3 with "%.0f" become "2 [1..3]". The format must take exactly one double.
QString spread(std::vector<double> v, const char* format) {
  if (v.empty()) return QStringLiteral("-");
  std::sort(v.begin(), v.end());
  return QString::asprintf(format, median(v)) + QStringLiteral(" [") + QString::asprintf(format, v.front()) +
         QStringLiteral("..") + QString::asprintf(format, v.back()) + QStringLiteral("]");
}

int runAll(int repeat, const QStringList& routes) {
  std::printf(
      "2-core figures are noisy when others build: every ratio is against the bare window of the same round.\n");
  std::printf("load at start %s; %d round(s), %.0f s measured per state after %.0f s of warm-up\n\n",
              qPrintable(loadAverage()), repeat, gMeasureMs / 1000.0, gWarmMs / 1000.0);

  const QString self = QCoreApplication::applicationFilePath();
  const QString client = QStringLiteral(ORVEX_CLIENT_PATH);
  {
    std::vector<double> bareFirst, clientFirst, bareLater, clientLater;
    for (int i = 0; i < 5; ++i) {
      if (auto ms = firstFrame(self, {QStringLiteral("bare-first")}, "first-frame", LaunchHome()))
        bareFirst.push_back(*ms);
      if (auto ms = firstFrame(client, {}, "first frame after", LaunchHome())) clientFirst.push_back(*ms);
    }
    // Later launches share a HOME that one launch has already filled.
    const LaunchHome bareHome, clientHome;
    firstFrame(self, {QStringLiteral("bare-first")}, "first-frame", bareHome);
    firstFrame(client, {}, "first frame after", clientHome);
    for (int i = 0; i < 5; ++i) {
      if (auto ms = firstFrame(self, {QStringLiteral("bare-first")}, "first-frame", bareHome)) bareLater.push_back(*ms);
      if (auto ms = firstFrame(client, {}, "first frame after", clientHome)) clientLater.push_back(*ms);
    }
    std::printf("first frame, process start to first frame on screen (median [min..max] of 5):\n");
    std::printf("  first launch (empty caches): bare window %s ms, client %s ms, client/bare %.2fx\n",
                qPrintable(spread(bareFirst, "%.0f")), qPrintable(spread(clientFirst, "%.0f")),
                median(bareFirst) > 0 ? median(clientFirst) / median(bareFirst) : 0.0);
    std::printf("  later launch:                bare window %s ms, client %s ms, client/bare %.2fx   (load %s)\n",
                qPrintable(spread(bareLater, "%.0f")), qPrintable(spread(clientLater, "%.0f")),
                median(bareLater) > 0 ? median(clientLater) / median(bareLater) : 0.0, qPrintable(loadAverage()));

    // The real client's own process, the one that ran main(), measured the way a user's task
    // manager sees it: the window it opens without a session (the login screen), settled.
    std::vector<double> bareRss, clientRss, ratio;
    for (int i = 0; i < 3; ++i) {
      const long b = rssFromOutside(self, {QStringLiteral("bare")}, bareHome, 5000);
      const long c = rssFromOutside(client, {}, clientHome, 5000);
      if (b <= 0 || c <= 0) continue;
      bareRss.push_back(b / 1024.0);
      clientRss.push_back(c / 1024.0);
      ratio.push_back(double(c) / double(b));
    }
    std::printf("resident memory from outside, 5 s after start (median [min..max] of 3):\n");
    std::printf("  bare window %s MiB, the client's process at its login screen %s MiB, client/bare %s\n\n",
                qPrintable(spread(bareRss, "%.1f")), qPrintable(spread(clientRss, "%.1f")),
                qPrintable(spread(ratio, "%.2f")));
    std::fflush(stdout);
  }

  QStringList clientArguments{QStringLiteral("client")};
  clientArguments += routes;
  std::vector<QString> order;
  std::map<QString, std::vector<double>> cpuRatio, fpsRatio, rssRatio, cores;
  std::printf("%-28s %7s %7s %9s %7s %8s %9s %8s %8s %5s\n", "state", "frames", "fps", "ms/frame", "% core", "RSS MiB",
              "cpu/frame", "fps", "RSS", "load");
  std::printf("%-28s %7s %7s %9s %7s %8s %9s %8s %8s %5s\n", "", "", "", "", "", "", "vs bare", "vs bare", "vs bare",
              "");
  for (int round = 0; round < repeat; ++round) {
    const std::vector<State> bare = runChild({QStringLiteral("bare")});
    if (bare.empty()) continue;
    std::vector<State> states = bare;
    const std::vector<State> client = runChild(clientArguments);
    states.insert(states.end(), client.begin(), client.end());
    const State& b = bare.front();
    for (const State& s : states) {
      const bool shown = s.name != QLatin1String("unmapped") && s.name != QLatin1String("hidden");
      if (std::find(order.begin(), order.end(), s.name) == order.end()) order.push_back(s.name);
      cores[s.name].push_back(s.core());
      rssRatio[s.name].push_back(double(s.rss) / double(b.rss));
      if (shown && s.frames > 0) {
        cpuRatio[s.name].push_back(s.msPerFrame() / b.msPerFrame());
        fpsRatio[s.name].push_back(s.fps() / b.fps());
      }
      std::printf("%-28s %7d %7.1f %9.2f %7.1f %8.1f %8.2fx %7.2fx %7.2fx %5s\n", qPrintable(s.name), s.frames, s.fps(),
                  s.msPerFrame(), s.core(), s.rss / 1024.0, shown && s.frames ? s.msPerFrame() / b.msPerFrame() : 0.0,
                  shown ? s.fps() / b.fps() : 0.0, double(s.rss) / double(b.rss), qPrintable(s.load));
    }
    std::printf("\n");
    std::fflush(stdout);
  }
  if (repeat > 1) {
    std::printf("over %d rounds, median [min..max]:\n", repeat);
    std::printf("%-28s %-22s %-22s %-22s %-22s\n", "state", "cpu/frame vs bare", "fps vs bare", "RSS vs bare",
                "% core");
    for (const QString& name : order)
      std::printf("%-28s %-22s %-22s %-22s %-22s\n", qPrintable(name), qPrintable(spread(cpuRatio[name], "%.2f")),
                  qPrintable(spread(fpsRatio[name], "%.2f")), qPrintable(spread(rssRatio[name], "%.2f")),
                  qPrintable(spread(cores[name], "%.1f")));
  }
  return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (const int s = qEnvironmentVariableIntValue("ORVEX_BENCH_SECONDS"); s > 0) gMeasureMs = s * 1000;
  const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
  if (mode == QLatin1String("bare") || mode == QLatin1String("bare-first")) {
    QGuiApplication app(argc, argv);
    return runBare(mode == QLatin1String("bare-first"));
  }
  if (mode == QLatin1String("client")) {
    // As the client's main() starts.
    drawWithoutDepthBuffer();
    QGuiApplication app(argc, argv);
    QStringList routes;
    for (int i = 2; i < argc; ++i) routes << QString::fromLocal8Bit(argv[i]);
    return runClient(routes);
  }
  QCoreApplication app(argc, argv);
  int repeat = 1;
  QStringList routes;
  const QStringList args = app.arguments();
  for (int i = 1; i < args.size(); ++i) {
    if (args[i] == QLatin1String("--repeat") && i + 1 < args.size())
      repeat = std::max(1, args[++i].toInt());
    else if (args[i] == QLatin1String("--seconds") && i + 1 < args.size())
      gMeasureMs = std::max(1, args[++i].toInt()) * 1000;
    else if (args[i] == QLatin1String("--route") && i + 1 < args.size())
      routes << args[++i];
    else {
      std::fprintf(stderr, "usage: bench_screens [--repeat N] [--seconds S] [--route /path ...]\n");
      return 2;
    }
  }
  // The children measure as long as the parent was asked to.
  qputenv("ORVEX_BENCH_SECONDS", QByteArray::number(gMeasureMs / 1000));
  return runAll(repeat, routes);
}

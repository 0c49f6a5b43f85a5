#include "ui/window_upkeep.h"

#include <QCoreApplication>
#include <QJSEngine>
#include <QQuickWindow>
#include <QTimer>

#include "core/logging.h"

#include <utility>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace orvex {

void drawWithoutDepthBuffer() {
  // Read once, by Qt, when the first window's surface and renderer are made.
  if (!qEnvironmentVariableIsSet("QSG_NO_DEPTH_BUFFER")) qputenv("QSG_NO_DEPTH_BUFFER", "1");
}

void limitHeapRetention() {
#if defined(__GLIBC__)
  // A fixed threshold: buffers of 128 KiB and more (pictures, glyph atlases, the pages' layer
  // while it is rebuilt) are mapped on their own and unmapped when freed. Left dynamic, glibc
  // raises the threshold each time such a buffer is freed, and later ones stay in the heap.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
}

void trimHeap() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

namespace {
// Long enough that an animation (a page's entry, a burst of meteors) shows as frames; short
// enough to fall between the once-a-second redraws of a connected session's timer.
constexpr int kQuietMs = 500;
}  // namespace

WindowUpkeep::WindowUpkeep(QObject* parent) : QObject(parent), _quiet(new QTimer(this)) {
  _quiet->setSingleShot(true);
  _quiet->setInterval(kQuietMs);
  connect(_quiet, &QTimer::timeout, this, &WindowUpkeep::_onQuiet);
}

WindowUpkeep* WindowUpkeep::instance() {
  static QPointer<WindowUpkeep> upkeep;
  if (!upkeep && qApp) upkeep = new WindowUpkeep(qApp);
  return upkeep;
}

WindowUpkeep* WindowUpkeep::create(QQmlEngine*, QJSEngine*) {
  WindowUpkeep* upkeep = instance();
  QJSEngine::setObjectOwnership(upkeep, QJSEngine::CppOwnership);
  return upkeep;
}

void WindowUpkeep::watch(QQuickWindow* window) {
  if (_window) disconnect(_window, nullptr, this, nullptr);
  _window = window;
  _step = Step::Idle;
  _again = _settlePending = _settling = false;
  _quiet->stop();
  if (!window) return;
  // Setting it before the first frame would slow that frame down: every early allocation of
  // the scene would be a system call of its own.
  connect(window, &QQuickWindow::frameSwapped, this, &limitHeapRetention,
          static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
  // Frames are swapped on the render thread; the steps run on this one.
  connect(window, &QQuickWindow::frameSwapped, this, &WindowUpkeep::_afterFrame, Qt::QueuedConnection);
}

void WindowUpkeep::pagesDropped() {
  if (!_window) return;
  // Pages that go before the release is asked for are covered by it; after, they need one more.
  if (_step == Step::WaitingForDeletes) return;
  if (_step == Step::WaitingForRelease) {
    _again = true;
    return;
  }
  // The pages a stack removed are deleted later in this turn of the event loop; the next frame
  // is drawn without them.
  _settlePending = false;
  _quiet->stop();
  _release();
}

void WindowUpkeep::_release() {
  _step = Step::WaitingForDeletes;
  _window->update();
}

void WindowUpkeep::_onQuiet() {
  if (!_window || !_settlePending || _step != Step::Idle) return;
  _settlePending = false;
  _settling = true;
  _release();
}

void WindowUpkeep::_afterFrame() {
  if (!_window) return;
  switch (_step) {
    case Step::Idle:
      // A frame: the window has not settled yet.
      if (_settlePending) _quiet->start();
      return;
    case Step::WaitingForDeletes:
      // The render thread releases what no item uses any more when it next synchronises.
      _step = Step::WaitingForRelease;
      _window->releaseResources();
      _window->update();
      return;
    case Step::WaitingForRelease:
      trimHeap();
      ++_releases;
      qCDebug(lcUi).noquote()
          << (_settling ? "[WindowUpkeep] released what the settled page used only at first, and trimmed the heap"
                        : "[WindowUpkeep] released what the pages that went used, and trimmed the heap");
      _step = Step::Idle;
      // A release for dropped pages is followed by one once the window has settled; that one by none.
      _settlePending = !std::exchange(_settling, false);
      if (_settlePending) _quiet->start();
      Q_EMIT released();
      if (_again) {
        _again = false;
        pagesDropped();
      }
      return;
  }
}

}  // namespace orvex

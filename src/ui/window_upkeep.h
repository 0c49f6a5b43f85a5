#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>

class QJSEngine;
class QQmlEngine;
class QQuickWindow;
class QTimer;

namespace orvex {

// What the window leaves behind as the user moves on. Once the first frame is on screen, large
// freed buffers go back to the system at once (glibc would otherwise keep raising its mmap
// threshold and hold them in the heap). Once pages that were shown have gone (the login screen
// after sign-in, a page popped), the scene graph drops the graphics resources only they used —
// shader programs, textures — and, after the render thread has done so, the heap is trimmed.
// The page that stays has just come in: what only its first frames used (its entry, pictures
// drawn once into layers that stand still since) is released once more when the window has
// settled, once it has drawn no frame for a moment.
class WindowUpkeep : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  static WindowUpkeep* instance();
  static WindowUpkeep* create(QQmlEngine*, QJSEngine*);

  // The window whose resources are kept; its first frame sets the heap's threshold.
  void watch(QQuickWindow* window);

  // A stack of pages has finished removing pages; several in one turn of the event loop count once.
  Q_INVOKABLE void pagesDropped();

  // How many times the resources were released and the heap trimmed (for tests and benchmarks).
  int releases() const { return _releases; }

 Q_SIGNALS:
  void released();

 private:
  explicit WindowUpkeep(QObject* parent);
  void _afterFrame();
  void _release();
  void _onQuiet();

  enum class Step { Idle, WaitingForDeletes, WaitingForRelease };
  QPointer<QQuickWindow> _window;
  Step _step = Step::Idle;
  bool _again = false;
  // After a release for dropped pages: one more once no frame has been drawn for a moment.
  bool _settlePending = false;
  bool _settling = false;
  QTimer* _quiet = nullptr;
  int _releases = 0;
};

// Process-wide, before the first window: the scene graph draws without a depth buffer (in the
// window and in every layer). The client draws only 2D, in order, with clips by stencil; the
// picture is the same and each window-sized surface saves its depth buffer.
void drawWithoutDepthBuffer();
// Process-wide allocator settings for after the first frame (no-op where the allocator is not glibc's).
void limitHeapRetention();
// Gives freed heap memory back to the system (no-op where the allocator is not glibc's).
void trimHeap();

}  // namespace orvex

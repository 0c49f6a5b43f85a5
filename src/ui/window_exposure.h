#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>

class QEvent;
class QJSEngine;
class QQmlEngine;
class QWindow;

namespace orvex {

// Whether the client's window is on screen. A hidden, minimised or unmapped window (the tray
// keeps it so for hours) must cost nothing, so everything that animates asks this one place and
// pauses while nothing is shown: the sky's clock, the shared blur, the looping animations.
class WindowExposure : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(bool exposed READ exposed NOTIFY exposedChanged)

 public:
  // The one tracker of the process; it watches every window of the application.
  static WindowExposure* instance();
  static WindowExposure* create(QQmlEngine*, QJSEngine*);

  // True while some window of the application is shown.
  bool exposed() const { return _exposed; }
  // Whether this window is shown: visible, exposed by the window system and not minimised.
  static bool isShown(const QWindow* window);

 Q_SIGNALS:
  void exposedChanged();
  // After any window may have been shown or stopped being shown; a C++ item checks its own window.
  void windowsChanged();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  explicit WindowExposure(QObject* parent);
  void _recompute();

  bool _exposed = false;
  bool _recomputeQueued = false;
};

}  // namespace orvex

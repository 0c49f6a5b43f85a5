#pragma once

#include <QtQml/qqmlregistration.h>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QPointer>
#include <QQuickItem>
#include <QSGGeometryNode>
#include <QSGTextureProvider>
#include <QTimer>

#include "ui/cosmos_model.h"

namespace orvex {

// The animated sky behind every screen: the fixed star field, two nebula glows, meteors and a
// darkening toward the bottom, drawn as scene-graph geometry. The star field and the nebulas
// are one geometry node that is rebuilt only when the size changes; the meteors and the
// vignette are a second, small node rebuilt every frame.
//
// The clock advances once per displayed frame and never faster: at most once per refresh
// interval of the screen. A frame that the window prepares anyway (other animations) takes the
// sky's tick when one is due; after each frame shown, the sky asks for the next one, at once when
// a tick is due, otherwise by a timer when it will be, so a display without vsync (Xvfb) never
// spins the sky uncapped. Between bursts of meteors nothing in it moves, and it asks for no frame
// until the next burst is due. While its window is not shown (hidden, minimised, unmapped) the clock
// stands still and the sky asks for no frames; it picks up again when the window is shown.
class CosmicBackground : public QQuickItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(bool running READ running WRITE setRunning NOTIFY runningChanged)
  // Draws the meteors alone, darkened as the sky below them darkens toward the bottom, for a sky
  // whose still part (a second CosmicBackground that does not run) is drawn once into a layer.
  Q_PROPERTY(bool meteorsOnly READ meteorsOnly WRITE setMeteorsOnly NOTIFY meteorsOnlyChanged)
  // With meteorsOnly: a layered item over the same rectangle whose picture holds, in its alpha,
  // how much of the sky is covered there (the pages on the still sky). The meteors are drawn over
  // it and pass behind whatever covers the sky.
  Q_PROPERTY(QQuickItem* cover READ cover WRITE setCover NOTIFY coverChanged)
  // Draws the sky's colour and leaves the alpha of what it is drawn into as it was: drawn first
  // into a cleared layer, with the pages over it, the layer's alpha is then how much of the sky
  // the pages cover (what `cover` asks for), without a layer of the sky's own.
  Q_PROPERTY(bool colourOnly READ colourOnly WRITE setColourOnly NOTIFY colourOnlyChanged)
  Q_PROPERTY(int drawnStarCount READ drawnStarCount NOTIFY geometryRebuilt)
  Q_PROPERTY(double clock READ clock NOTIFY ticked)
  Q_PROPERTY(int meteorCount READ meteorCount NOTIFY ticked)
  Q_PROPERTY(int tickCount READ tickCount NOTIFY ticked)
  // How many times the sky has asked for a frame, at once or by its pacing timer.
  Q_PROPERTY(int frameRequestCount READ frameRequestCount NOTIFY frameRequested)

 public:
  explicit CosmicBackground(QQuickItem* parent = nullptr);

  bool running() const { return _running; }
  void setRunning(bool running);
  bool meteorsOnly() const { return _meteorsOnly; }
  void setMeteorsOnly(bool meteorsOnly);
  QQuickItem* cover() const { return _cover; }
  void setCover(QQuickItem* cover);
  bool colourOnly() const { return _colourOnly; }
  void setColourOnly(bool colourOnly);
  int drawnStarCount() const { return cosmos::starCount(width(), height()); }
  double clock() const { return _sky.clock(); }
  int meteorCount() const { return int(_sky.meteors().size()); }
  int tickCount() const { return _ticks; }
  int frameRequestCount() const { return _frameRequests; }

 Q_SIGNALS:
  void runningChanged();
  void meteorsOnlyChanged();
  void coverChanged();
  void colourOnlyChanged();
  void geometryRebuilt();
  void ticked();
  void frameRequested();

 protected:
  QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;
  void itemChange(ItemChange change, const ItemChangeData& data) override;
  void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

 private:
  void _attach(QQuickWindow* window);
  void _onFrame();
  void _onSwapped();
  qint64 _intervalNs() const;
  qint64 _nextTickNs() const;
  void _tick();
  bool _animating() const;
  void _onExposureChanged();
  void _coverMeteors(QSGGeometryNode* overlay, double w, double h);

  cosmos::Sky _sky;
  bool _running = true;
  bool _meteorsOnly = false;
  bool _colourOnly = false;
  bool _nodesColourOnly = false;  // what the nodes' materials draw; render thread
  QPointer<QQuickItem> _cover;
  QPointer<QSGTextureProvider> _coverProvider;  // render thread
  bool _staticDirty = true;
  int _ticks = 0;
  int _frameRequests = 0;
  QElapsedTimer _clock;
  qint64 _lastTickNs = -1;
  QTimer _pace;
  QPointer<QQuickWindow> _window;
  QMetaObject::Connection _frameConnection;
  QMetaObject::Connection _swapConnection;
};

}  // namespace orvex

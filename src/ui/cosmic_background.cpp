#include "ui/cosmic_background.h"

#include <QQuickWindow>
#include <QSGGeometryNode>
#include <QSGVertexColorMaterial>
#include <QScreen>

#include "ui/meteor_cover_material.h"
#include "ui/sky_colour_material.h"
#include "ui/window_exposure.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace orvex {

namespace {

using Vertex = QSGGeometry::ColoredPoint2D;

struct Rgba {
  double r, g, b, a;  // straight colour, 0..1
};

Rgba argb(quint32 value, double opacityScale = 1.0) {
  return {((value >> 16) & 0xFF) / 255.0, ((value >> 8) & 0xFF) / 255.0, (value & 0xFF) / 255.0,
          ((value >> 24) & 0xFF) / 255.0 * opacityScale};
}

Rgba rgbAt(quint32 rgb, double opacity) {
  return {((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0, opacity};
}

// The vertex colour material blends premultiplied colours.
Vertex vertex(double x, double y, const Rgba& c) {
  const double a = std::clamp(c.a, 0.0, 1.0);
  auto byte = [](double v) { return uchar(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
  Vertex v;
  v.set(float(x), float(y), byte(c.r * a), byte(c.g * a), byte(c.b * a), byte(a));
  return v;
}

class TriangleSink {
 public:
  void triangle(const Vertex& a, const Vertex& b, const Vertex& c) {
    _v.push_back(a);
    _v.push_back(b);
    _v.push_back(c);
  }
  void quad(const Vertex& tl, const Vertex& tr, const Vertex& br, const Vertex& bl) {
    triangle(tl, tr, br);
    triangle(tl, br, bl);
  }
  const std::vector<Vertex>& vertices() const { return _v; }
  void reserve(size_t n) { _v.reserve(n); }

 private:
  std::vector<Vertex> _v;
};

// A radial gradient from `centre` colour to transparent at `radius`: a fan whose colours the
// rasteriser interpolates linearly along every spoke.
void radialGlow(TriangleSink& sink, double cx, double cy, double radius, const Rgba& centre) {
  constexpr int segments = 72;
  const Rgba rim{centre.r, centre.g, centre.b, 0};
  const Vertex c = vertex(cx, cy, centre);
  for (int i = 0; i < segments; ++i) {
    const double a0 = 2 * std::numbers::pi * i / segments;
    const double a1 = 2 * std::numbers::pi * (i + 1) / segments;
    sink.triangle(c, vertex(cx + radius * std::cos(a0), cy + radius * std::sin(a0), rim),
                  vertex(cx + radius * std::cos(a1), cy + radius * std::sin(a1), rim));
  }
}

// A small filled white disc with an anti-aliased rim, sized in device-independent pixels.
void starDisc(TriangleSink& sink, double cx, double cy, double radius, double opacity) {
  constexpr int segments = 10;
  const Rgba white{1, 1, 1, opacity};
  const Rgba clear{1, 1, 1, 0};
  if (radius < 1.2) {
    // Sub-pixel stars: a soft cone holding the same amount of light as the disc.
    const double reach = radius + 0.6;
    const double peak = std::min(opacity, 3 * opacity * radius * radius / (reach * reach));
    const Vertex c = vertex(cx, cy, {1, 1, 1, peak});
    for (int i = 0; i < segments; ++i) {
      const double a0 = 2 * std::numbers::pi * i / segments, a1 = 2 * std::numbers::pi * (i + 1) / segments;
      sink.triangle(c, vertex(cx + reach * std::cos(a0), cy + reach * std::sin(a0), clear),
                    vertex(cx + reach * std::cos(a1), cy + reach * std::sin(a1), clear));
    }
    return;
  }
  const double inner = radius - 0.5, outer = radius + 0.5;
  const Vertex c = vertex(cx, cy, white);
  for (int i = 0; i < segments; ++i) {
    const double a0 = 2 * std::numbers::pi * i / segments, a1 = 2 * std::numbers::pi * (i + 1) / segments;
    const Vertex i0 = vertex(cx + inner * std::cos(a0), cy + inner * std::sin(a0), white);
    const Vertex i1 = vertex(cx + inner * std::cos(a1), cy + inner * std::sin(a1), white);
    const Vertex o0 = vertex(cx + outer * std::cos(a0), cy + outer * std::sin(a0), clear);
    const Vertex o1 = vertex(cx + outer * std::cos(a1), cy + outer * std::sin(a1), clear);
    sink.triangle(c, i0, i1);
    sink.quad(i0, o0, o1, i1);
  }
}

// A meteor's trail: a 2 px capsule along the direction of travel with a gradient from a
// transparent tail to a bright head, and a 1 px soft fringe on each side.
void meteorTrail(TriangleSink& sink, const cosmos::MeteorShape& s) {
  const double dx = std::cos(s.angleRadians), dy = std::sin(s.angleRadians);
  const double nx = -dy, ny = dx;
  const double along[3] = {0, 0.55 * s.length, s.length};
  const Rgba colours[3] = {{1, 1, 1, 0}, argb(0xADFF2652, s.alpha), argb(0xE0FFC2CA, s.alpha)};
  const double across[4] = {-2, -1, 1, 2};
  const double fringe[4] = {0, 1, 1, 0};
  // Round the head a little past its end so the capsule does not end square.
  const double extend[3] = {0, 0, 1};
  Vertex grid[3][4];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 4; ++j) {
      Rgba c = colours[i];
      c.a *= fringe[j];
      const double d = along[i] + extend[i] * (fringe[j] > 0 ? 1 : 0);
      grid[i][j] = vertex(s.tailX + dx * d + nx * across[j], s.tailY + dy * d + ny * across[j], c);
    }
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 3; ++j) sink.quad(grid[i][j], grid[i + 1][j], grid[i + 1][j + 1], grid[i][j + 1]);
}

QSGMaterial* plainMaterial(bool colourOnly = false) {
  QSGMaterial* material = colourOnly ? static_cast<QSGMaterial*>(new SkyColourMaterial) : new QSGVertexColorMaterial;
  // Keeps the sky out of the renderer's merged batches: the overlay changes every frame and
  // would otherwise make the renderer re-upload everything merged with it.
  material->setFlag(QSGMaterial::RequiresFullMatrix);
  return material;
}

QSGGeometryNode* makeNode() {
  auto* node = new QSGGeometryNode;
  auto* geometry = new QSGGeometry(QSGGeometry::defaultAttributes_ColoredPoint2D(), 0);
  geometry->setDrawingMode(QSGGeometry::DrawTriangles);
  node->setGeometry(geometry);
  node->setFlag(QSGNode::OwnsGeometry);
  node->setMaterial(plainMaterial());
  node->setFlag(QSGNode::OwnsMaterial);
  return node;
}

void upload(QSGGeometryNode* node, const std::vector<Vertex>& vertices, QSGGeometry::DataPattern pattern) {
  QSGGeometry* g = node->geometry();
  if (g->vertexDataPattern() != pattern) g->setVertexDataPattern(pattern);
  if (g->vertexCount() != int(vertices.size())) g->allocate(int(vertices.size()));
  std::copy(vertices.begin(), vertices.end(), g->vertexDataAsColoredPoint2D());
  g->markVertexDataDirty();
  node->markDirty(QSGNode::DirtyGeometry);
}

}  // namespace

CosmicBackground::CosmicBackground(QQuickItem* parent) : QQuickItem(parent) {
  setFlag(ItemHasContents);
  _pace.setSingleShot(true);
  _pace.setTimerType(Qt::PreciseTimer);
  connect(&_pace, &QTimer::timeout, this, &CosmicBackground::_tick);
  connect(this, &QQuickItem::visibleChanged, this, [this] {
    if (_animating()) _tick();
  });
  connect(WindowExposure::instance(), &WindowExposure::windowsChanged, this, &CosmicBackground::_onExposureChanged);
}

void CosmicBackground::_onExposureChanged() {
  if (!_animating())
    _pace.stop();
  else if (!_pace.isActive())
    _tick();
}

void CosmicBackground::setRunning(bool running) {
  if (_running == running) return;
  _running = running;
  Q_EMIT runningChanged();
  if (_animating()) _tick();
}

void CosmicBackground::setCover(QQuickItem* cover) {
  if (_cover == cover) return;
  _cover = cover;
  update();
  Q_EMIT coverChanged();
}

void CosmicBackground::setColourOnly(bool colourOnly) {
  if (_colourOnly == colourOnly) return;
  _colourOnly = colourOnly;
  update();
  Q_EMIT colourOnlyChanged();
}

void CosmicBackground::setMeteorsOnly(bool meteorsOnly) {
  if (_meteorsOnly == meteorsOnly) return;
  _meteorsOnly = meteorsOnly;
  _staticDirty = true;
  update();
  Q_EMIT meteorsOnlyChanged();
}

bool CosmicBackground::_animating() const {
  return _running && _window && isVisible() && WindowExposure::isShown(_window);
}

void CosmicBackground::itemChange(ItemChange change, const ItemChangeData& data) {
  if (change == ItemSceneChange) _attach(data.window);
  QQuickItem::itemChange(change, data);
}

void CosmicBackground::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
  QQuickItem::geometryChange(newGeometry, oldGeometry);
  if (newGeometry.size() != oldGeometry.size()) {
    _staticDirty = true;
    update();
    Q_EMIT geometryRebuilt();
  }
}

void CosmicBackground::_attach(QQuickWindow* window) {
  if (_window == window) return;
  QObject::disconnect(_frameConnection);
  QObject::disconnect(_swapConnection);
  _pace.stop();
  _window = window;
  if (!window) return;
  // Emitted on this thread as each frame is prepared, before the scene is synchronised.
  _frameConnection = connect(window, &QQuickWindow::afterAnimating, this, &CosmicBackground::_onFrame);
  // frameSwapped comes from the render thread in the threaded loop; the tick runs on ours.
  _swapConnection =
      connect(window, &QQuickWindow::frameSwapped, this, &CosmicBackground::_onSwapped, Qt::QueuedConnection);
  if (!_clock.isValid()) _clock.start();
  if (_animating()) _tick();
}

qint64 CosmicBackground::_intervalNs() const {
  double hz = 60;
  if (_window && _window->screen() && _window->screen()->refreshRate() >= 20) hz = _window->screen()->refreshRate();
  // A little slack so a display with real vsync never skips a frame.
  return qint64(1e9 / hz) - 2'000'000;
}

qint64 CosmicBackground::_nextTickNs() const {
  if (_lastTickNs < 0) return 0;
  // Between bursts nothing in the sky moves: the next tick is the one that starts the next burst.
  if (_sky.meteors().empty()) return std::max(_lastTickNs, qint64(_sky.nextBurst() * 1e9));
  return _lastTickNs + _intervalNs();
}

void CosmicBackground::_onFrame() {
  if (!_animating()) return;
  if (_clock.nsecsElapsed() >= _nextTickNs()) {
    _pace.stop();
    _tick();
  }
}

void CosmicBackground::_onSwapped() {
  if (!_animating() || _pace.isActive()) return;
  const qint64 wait = _nextTickNs() - _clock.nsecsElapsed();
  if (wait <= 0)
    _tick();
  else {
    _pace.start(int(std::ceil(double(wait) / 1e6)));
    ++_frameRequests;
    Q_EMIT frameRequested();
  }
}

void CosmicBackground::_tick() {
  if (!_animating()) return;
  if (!_clock.isValid()) _clock.start();
  _lastTickNs = _clock.nsecsElapsed();
  _sky.tick(double(_clock.nsecsElapsed() / 1000) / 1'000'000.0);
  ++_ticks;
  // Dirty for the frame being prepared; the window then schedules the next one.
  update();
  ++_frameRequests;
  Q_EMIT frameRequested();
  Q_EMIT ticked();
}

// Runs on the render thread while this thread waits.
void CosmicBackground::_coverMeteors(QSGGeometryNode* overlay, double w, double h) {
  QSGTextureProvider* provider = _cover && _cover->isTextureProvider() ? _cover->textureProvider() : nullptr;
  if (provider != _coverProvider) {
    if (_coverProvider) QObject::disconnect(_coverProvider, nullptr, this, nullptr);
    _coverProvider = provider;
    // A new picture (the cover was resized) is bound on the next frame.
    if (provider)
      connect(provider, &QSGTextureProvider::textureChanged, this, &QQuickItem::update, Qt::QueuedConnection);
  }
  QSGTexture* picture = provider ? provider->texture() : nullptr;
  auto* covered = dynamic_cast<MeteorCoverMaterial*>(overlay->material());
  if (!picture) {
    if (covered) {
      overlay->setMaterial(plainMaterial());
      overlay->markDirty(QSGNode::DirtyMaterial);
    }
    return;
  }
  if (!covered) {
    covered = new MeteorCoverMaterial;
    // Unmerged, the vertices stay in this item's coordinates, which the shader maps onto the cover.
    covered->setFlag(QSGMaterial::RequiresFullMatrix);
    overlay->setMaterial(covered);
  }
  const QVector2D scale(float(1 / w), float(1 / h));
  if (covered->cover != picture || covered->coverScale != scale) {
    covered->cover = picture;
    covered->coverScale = scale;
    overlay->markDirty(QSGNode::DirtyMaterial);
  }
}

QSGNode* CosmicBackground::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
  const double w = width(), h = height();
  if (w <= 0 || h <= 0) {
    delete old;
    _staticDirty = true;
    return nullptr;
  }
  QSGNode* root = old;
  if (!root) {
    root = new QSGNode;
    root->appendChildNode(makeNode());
    root->appendChildNode(makeNode());
    _staticDirty = true;
    _nodesColourOnly = false;
  }
  auto* field = static_cast<QSGGeometryNode*>(root->firstChild());
  auto* overlay = static_cast<QSGGeometryNode*>(root->lastChild());
  if (_nodesColourOnly != _colourOnly) {
    _nodesColourOnly = _colourOnly;
    field->setMaterial(plainMaterial(_colourOnly));
    field->markDirty(QSGNode::DirtyMaterial);
    if (!_meteorsOnly) {
      overlay->setMaterial(plainMaterial(_colourOnly));
      overlay->markDirty(QSGNode::DirtyMaterial);
    }
  }

  if (_staticDirty && _meteorsOnly) {
    _staticDirty = false;
    upload(field, {}, QSGGeometry::StaticPattern);
  } else if (_staticDirty) {
    _staticDirty = false;
    TriangleSink sink;
    const int n = cosmos::starCount(w, h);
    sink.reserve(6 + size_t(n) * 90 + 2 * 72 * 3);
    const Rgba black{0, 0, 0, 1};
    sink.quad(vertex(0, 0, black), vertex(w, 0, black), vertex(w, h, black), vertex(0, h, black));
    const auto& stars = cosmos::stars();
    for (int i = 0; i < n; ++i) {
      const cosmos::Star& s = stars[size_t(i)];
      starDisc(sink, s.x * w, s.y * h, cosmos::starRadius(s), cosmos::starOpacity(s));
    }
    radialGlow(sink, 0.14 * w, 0, 0.9 * w, rgbAt(0xFF1A4E, 0.07));
    radialGlow(sink, 0.84 * w, h, w, rgbAt(0xA30A30, 0.05));
    upload(field, sink.vertices(), QSGGeometry::StaticPattern);
  }

  // A fixed vertex count (room for more meteors than can be alive at once, unused ones folded
  // into degenerate triangles) lets the renderer reuse the same buffer every frame.
  constexpr int kMeteorSlots = 6;
  constexpr int kVerticesPerMeteor = 36;
  TriangleSink sink;
  sink.reserve(kMeteorSlots * kVerticesPerMeteor + 6);
  int drawn = 0;
  for (const cosmos::Meteor& m : _sky.meteors()) {
    if (drawn == kMeteorSlots) break;
    if (const auto shape = cosmos::meteorAt(m, _sky.clock(), w, h)) {
      meteorTrail(sink, *shape);
      ++drawn;
    }
  }
  const Vertex nothing = vertex(0, 0, {0, 0, 0, 0});
  for (int i = drawn * kVerticesPerMeteor; i < kMeteorSlots * kVerticesPerMeteor; i += 3)
    sink.triangle(nothing, nothing, nothing);
  constexpr double kShadeTop = 0.1, kShadeBottom = 0.62;
  if (_meteorsOnly) {
    // The darkening lies under the meteors here, in the still layer: a black veil of opacity a
    // over a meteor leaves the meteor's premultiplied colour times (1 - a), its coverage as is.
    std::vector<Vertex> meteors = sink.vertices();
    for (Vertex& v : meteors) {
      const double keep = 1 - (kShadeTop + (kShadeBottom - kShadeTop) * std::clamp(double(v.y) / h, 0.0, 1.0));
      v.r = uchar(std::lround(v.r * keep));
      v.g = uchar(std::lround(v.g * keep));
      v.b = uchar(std::lround(v.b * keep));
    }
    upload(overlay, meteors, QSGGeometry::DynamicPattern);
    _coverMeteors(overlay, w, h);
    return root;
  }
  sink.quad(vertex(0, 0, {0, 0, 0, kShadeTop}), vertex(w, 0, {0, 0, 0, kShadeTop}),
            vertex(w, h, {0, 0, 0, kShadeBottom}), vertex(0, h, {0, 0, 0, kShadeBottom}));
  upload(overlay, sink.vertices(), QSGGeometry::DynamicPattern);
  return root;
}

}  // namespace orvex

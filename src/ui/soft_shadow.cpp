/*
 * Draws a blurred rounded box as triangles whose vertex alpha falls off across the edge, with no
 * texture or blur pass. The setters and size changes request a repaint, and updatePaintNode then
 * rebuilds the whole mesh in the node it keeps. The mesh is a centre point, a fan to the innermost
 * outline and bands between successive outlines, and the GPU interpolates the alpha between them.
 */
#include "ui/soft_shadow.h"

#include <QSGGeometryNode>
#include <QSGVertexColorMaterial>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace orvex {

namespace {

// Contours of the blurred edge, in units of sigma from the box's edge (negative: inside).
constexpr double kContours[] = {-2.2, -1.4, -0.8, -0.35, 0.0, 0.35, 0.8, 1.4, 2.2, 3.2};
constexpr int kCornerSegments = 6;

}  // namespace

SoftShadow::SoftShadow(QQuickItem* parent) : QQuickItem(parent) {
  setFlag(ItemHasContents);
}

template <typename T>
void SoftShadow::_set(T& field, const T& value) {
  // Setting an equal value neither repaints nor signals, which also ends binding loops.
  if (field == value) return;
  field = value;
  update();
  Q_EMIT changed();
}

void SoftShadow::setColor(const QColor& v) {
  _set(_color, v);
}
void SoftShadow::setBlur(qreal v) {
  // Clamped before the comparison, so a negative blur on an unblurred shadow changes nothing.
  _set(_blur, std::max<qreal>(0, v));
}
void SoftShadow::setSpread(qreal v) {
  _set(_spread, v);
}
void SoftShadow::setRadius(qreal v) {
  _set(_radius, std::max<qreal>(0, v));
}
void SoftShadow::setOffsetX(qreal v) {
  _set(_offsetX, v);
}
void SoftShadow::setOffsetY(qreal v) {
  _set(_offsetY, v);
}

void SoftShadow::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
  QQuickItem::geometryChange(newGeometry, oldGeometry);
  if (newGeometry.size() != oldGeometry.size()) update();
}

QSGNode* SoftShadow::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
  // The spread grows the box on each side, and a negative one can shrink it to nothing, which the
  // next check catches.
  const double halfW = width() / 2 + _spread, halfH = height() / 2 + _spread;
  if (_color.alpha() == 0 || halfW <= 0 || halfH <= 0) {
    // The old node is ours to delete when null is returned in its place.
    delete old;
    return nullptr;
  }
  auto* node = static_cast<QSGGeometryNode*>(old);
  if (!node) {
    node = new QSGGeometryNode;
    auto* g = new QSGGeometry(QSGGeometry::defaultAttributes_ColoredPoint2D(), 0, 0, QSGGeometry::UnsignedShortType);
    g->setDrawingMode(QSGGeometry::DrawTriangles);
    node->setGeometry(g);
    node->setFlag(QSGNode::OwnsGeometry);
    auto* material = new QSGVertexColorMaterial;
    // Unmerged: a glow that animates then re-uploads only its own vertices, not every shadow's.
    material->setFlag(QSGMaterial::RequiresFullMatrix);
    node->setMaterial(material);
    node->setFlag(QSGNode::OwnsMaterial);
  }

  // Flutter-style blur radius to Gaussian sigma.
  const double sigma = _blur > 0 ? _blur * 0.57735 + 0.5 : 0.0;
  const double cx = width() / 2 + _offsetX, cy = height() / 2 + _offsetY;
  // A positive spread also widens the corner radius, and a negative one leaves it alone. The
  // radius can't exceed half the shorter side.
  const double cornerRadius = std::min({_radius + std::max<qreal>(0, _spread), halfW, halfH});
  // Keeps each outline at least half a unit from the centre lines, so a large blur can't turn a
  // small box inside out.
  const double innermost = std::min(halfW, halfH) - 0.5;

  struct Ring {
    double offset, alpha;
  };
  std::vector<Ring> rings;
  if (sigma <= 0) {
    // Without blur a single opaque outline gives a hard edge, and the division by sigma below is
    // never reached.
    rings = {{0, 1}};
  } else {
    for (double k : kContours) {
      // With blur 10 sigma is 6.27; a box whose smaller half is 6 has innermost 5.5, so the
      // contours at -2.2 and -1.4 both land on -5.5 and the second is skipped below.
      const double offset = std::max(k * sigma, -innermost);
      // Coverage of a straight edge blurred by a Gaussian: 0.5 on the edge itself, nearing 1
      // inside and 0 outside.
      const double alpha = 0.5 * std::erfc(offset / (sigma * std::numbers::sqrt2));
      // Offsets must strictly grow, or a band would have no width.
      if (!rings.empty() && offset <= rings.back().offset + 1e-3) continue;
      rings.push_back({offset, alpha});
    }
  }
  // The centre takes the innermost ring's coverage (the blur barely reaches it).
  const double centreAlpha = rings.front().alpha;

  const float r = float(_color.redF()), gr = float(_color.greenF()), b = float(_color.blueF());
  const float baseAlpha = float(_color.alphaF());
  auto colourAt = [&](double alpha, QSGGeometry::ColoredPoint2D& v, double x, double y) {
    const float a = baseAlpha * float(std::clamp(alpha, 0.0, 1.0));
    auto byte = [](float f) { return uchar(std::lround(std::clamp(f, 0.0f, 1.0f) * 255)); };
    // The vertex colour material expects premultiplied colours, so each channel is scaled by the
    // alpha.
    v.set(float(x), float(y), byte(r * a), byte(gr * a), byte(b * a), byte(a));
  };

  const int perRing = 4 * (kCornerSegments + 1);
  const int ringCount = int(rings.size());
  const int vertexCount = 1 + ringCount * perRing;
  // Ten rings of 28 points make 281 vertices and 84 + 1512 = 1596 indices, well within 16-bit
  // indices.
  const int indexCount = perRing * 3 + (ringCount - 1) * perRing * 6;
  QSGGeometry* g = node->geometry();
  g->allocate(vertexCount, indexCount);
  auto* v = g->vertexDataAsColoredPoint2D();
  colourAt(centreAlpha, v[0], cx, cy);
  for (int ring = 0; ring < ringCount; ++ring) {
    // The box's outline moved out (or in) by the contour's offset.
    const double o = rings[size_t(ring)].offset;
    const double hw = halfW + o, hh = halfH + o;
    // Outer outlines get rounder corners and inner ones sharper, down to square.
    const double cr = std::clamp(cornerRadius + o, 0.0, std::min(hw, hh));
    int i = 1 + ring * perRing;
    for (int corner = 0; corner < 4; ++corner) {
      // Corners run bottom right, bottom left, top left, top right as y points down, matching the
      // growing angle, so consecutive points trace the outline without crossing.
      const double sx = (corner == 0 || corner == 3) ? 1 : -1, sy = corner < 2 ? 1 : -1;
      const double ccx = cx + sx * (hw - cr), ccy = cy + sy * (hh - cr);
      for (int s = 0; s <= kCornerSegments; ++s) {
        const double angle = (corner + double(s) / kCornerSegments) * std::numbers::pi / 2;
        colourAt(rings[size_t(ring)].alpha, v[i++], ccx + std::cos(angle) * cr, ccy + std::sin(angle) * cr);
      }
    }
  }
  auto* idx = g->indexDataAsUShort();
  int n = 0;
  for (int k = 0; k < perRing; ++k) {
    idx[n++] = 0;
    idx[n++] = quint16(1 + k);
    // The modulo joins the last point back to the first and closes the fan.
    idx[n++] = quint16(1 + (k + 1) % perRing);
  }
  for (int ring = 0; ring + 1 < ringCount; ++ring) {
    // Rings have equal point counts in the same order, so point k of one faces point k of the
    // next, and two triangles fill each gap.
    const int a = 1 + ring * perRing, c = 1 + (ring + 1) * perRing;
    for (int k = 0; k < perRing; ++k) {
      const int k1 = (k + 1) % perRing;
      idx[n++] = quint16(a + k);
      idx[n++] = quint16(c + k);
      idx[n++] = quint16(c + k1);
      idx[n++] = quint16(a + k);
      idx[n++] = quint16(c + k1);
      idx[n++] = quint16(a + k1);
    }
  }
  g->markVertexDataDirty();
  g->markIndexDataDirty();
  // Refilling the existing geometry is not noticed by itself; the node has to be marked for the
  // renderer to take the new mesh.
  node->markDirty(QSGNode::DirtyGeometry);
  return node;
}

}  // namespace orvex

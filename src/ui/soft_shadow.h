#pragma once

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QQuickItem>

namespace orvex {

// The soft shadow (or glow) of a rounded box, as a box shadow is drawn: the box grown by
// `spread`, blurred with a Gaussian of the given blur radius, moved by the offset. Drawn as
// vertex-coloured geometry: no texture, no shader arithmetic and no offscreen pass, and shadows
// that share the material are batched by the renderer, so a screen full of panels costs little
// more than one. The item's own rectangle is the box; the shadow extends past it.
class SoftShadow : public QQuickItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
  Q_PROPERTY(qreal blur READ blur WRITE setBlur NOTIFY changed)
  Q_PROPERTY(qreal spread READ spread WRITE setSpread NOTIFY changed)
  Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY changed)
  Q_PROPERTY(qreal offsetX READ offsetX WRITE setOffsetX NOTIFY changed)
  Q_PROPERTY(qreal offsetY READ offsetY WRITE setOffsetY NOTIFY changed)

 public:
  explicit SoftShadow(QQuickItem* parent = nullptr);

  QColor color() const { return _color; }
  qreal blur() const { return _blur; }
  qreal spread() const { return _spread; }
  qreal radius() const { return _radius; }
  qreal offsetX() const { return _offsetX; }
  qreal offsetY() const { return _offsetY; }
  void setColor(const QColor& v);
  void setBlur(qreal v);
  void setSpread(qreal v);
  void setRadius(qreal v);
  void setOffsetX(qreal v);
  void setOffsetY(qreal v);

 Q_SIGNALS:
  void changed();

 protected:
  QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;
  void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

 private:
  template <typename T>
  void _set(T& field, const T& value);

  QColor _color = Qt::black;
  qreal _blur = 10;
  qreal _spread = 0;
  qreal _radius = 0;
  qreal _offsetX = 0;
  qreal _offsetY = 0;
};

}  // namespace orvex

#pragma once

#include <QSGMaterial>
#include <QVector2D>

namespace orvex {

// Vertex-coloured geometry (premultiplied colours) drawn over a picture that covers part of the
// sky, dimmed at every point by the picture's alpha there: what the picture covers hides the
// geometry as if the geometry lay under it. The picture fills the same rectangle as the item that
// draws the geometry; `coverScale` is one over that rectangle's size.
class MeteorCoverMaterial : public QSGMaterial {
 public:
  MeteorCoverMaterial();

  QSGMaterialType* type() const override;
  QSGMaterialShader* createShader(QSGRendererInterface::RenderMode mode) const override;
  int compare(const QSGMaterial* other) const override;

  QSGTexture* cover = nullptr;  // not owned: the covering item's layer
  QVector2D coverScale{1, 1};
};

}  // namespace orvex

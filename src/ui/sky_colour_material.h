#pragma once

#include <QSGMaterial>

namespace orvex {

// Vertex-coloured geometry (premultiplied colours) blended as usual but writing no alpha: drawn
// first into a cleared layer, it leaves the layer's alpha to what is drawn over it, so the alpha
// tells how much of the geometry is covered.
class SkyColourMaterial : public QSGMaterial {
 public:
  SkyColourMaterial();

  QSGMaterialType* type() const override;
  QSGMaterialShader* createShader(QSGRendererInterface::RenderMode mode) const override;
  int compare(const QSGMaterial* other) const override;
};

}  // namespace orvex

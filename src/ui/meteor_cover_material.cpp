/*
 * Connects the meteor geometry to its shader pair and feeds it the matrix, the opacity, the
 * cover's scale and the cover's texture. The material carries the per-node values, and the scene
 * graph hands it to the shader before drawing. The byte offsets and the binding number here must
 * agree with the shader sources.
 */
#include "ui/meteor_cover_material.h"

#include <QSGTexture>

#include <cstring>

namespace orvex {

namespace {

class MeteorCoverShader : public QSGMaterialShader {
 public:
  MeteorCoverShader() {
    setShaderFileName(VertexStage, QStringLiteral(":/assets/shaders/meteor_cover.vert.qsb"));
    setShaderFileName(FragmentStage, QStringLiteral(":/assets/shaders/meteor_cover.frag.qsb"));
  }

  bool updateUniformData(RenderState& state, QSGMaterial* newMaterial, QSGMaterial* oldMaterial) override {
    QByteArray* buffer = state.uniformData();
    // The matrix takes bytes 0 to 63, the opacity 64 to 67 and the scale 72 to 79, which makes 80.
    Q_ASSERT(buffer->size() >= 80);
    if (state.isMatrixDirty()) std::memcpy(buffer->data(), state.combinedMatrix().constData(), 64);
    if (state.isOpacityDirty()) {
      const float opacity = state.opacity();
      std::memcpy(buffer->data() + 64, &opacity, 4);
    }
    const auto* material = static_cast<MeteorCoverMaterial*>(newMaterial);
    const auto* previous = static_cast<MeteorCoverMaterial*>(oldMaterial);
    // With no previous material nothing has been written yet, so the scale is copied even if it is
    // the default.
    if (!previous || previous->coverScale != material->coverScale) {
      const float scale[2] = {material->coverScale.x(), material->coverScale.y()};
      // std140: the vec2 after the float starts on an 8-byte boundary.
      std::memcpy(buffer->data() + 72, scale, 8);
    }
    return true;
  }

  void updateSampledImage(RenderState& state, int binding, QSGTexture** texture, QSGMaterial* newMaterial,
                          QSGMaterial*) override {
    if (binding != 1) return;
    auto* material = static_cast<MeteorCoverMaterial*>(newMaterial);
    if (!material->cover) return;
    // Uploads still pending on the texture are queued into this frame's batch before it is
    // sampled.
    material->cover->commitTextureOperations(state.rhi(), state.resourceUpdateBatch());
    *texture = material->cover;
  }
};

}  // namespace

MeteorCoverMaterial::MeteorCoverMaterial() {
  // The colours are partly transparent, so the renderer must blend them instead of treating the
  // geometry as opaque.
  setFlag(Blending);
}

QSGMaterialType* MeteorCoverMaterial::type() const {
  // The address of this one object identifies the material type, so it has to be shared by all
  // instances.
  static QSGMaterialType type;
  return &type;
}

QSGMaterialShader* MeteorCoverMaterial::createShader(QSGRendererInterface::RenderMode) const {
  return new MeteorCoverShader;
}

int MeteorCoverMaterial::compare(const QSGMaterial* other) const {
  const auto* that = static_cast<const MeteorCoverMaterial*>(other);
  // Nodes with different covers must not compare equal, or they could be batched and drawn with
  // one texture.
  if (cover != that->cover) return cover < that->cover ? -1 : 1;
  if (coverScale != that->coverScale) return coverScale.x() < that->coverScale.x() ? -1 : 1;
  return 0;
}

}  // namespace orvex

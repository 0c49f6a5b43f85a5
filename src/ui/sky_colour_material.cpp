/*
 * Draws vertex-coloured geometry through its own shader pair and a changed pipeline state that
 * masks out alpha writes. The material holds no values of its own; matrix and opacity come from
 * the render state.
 */
#include "ui/sky_colour_material.h"

#include <QSGMaterialShader>

#include <cstring>

namespace orvex {

namespace {

class SkyColourShader : public QSGMaterialShader {
 public:
  SkyColourShader() {
    setShaderFileName(VertexStage, QStringLiteral(":/assets/shaders/sky_colour.vert.qsb"));
    setShaderFileName(FragmentStage, QStringLiteral(":/assets/shaders/sky_colour.frag.qsb"));
    // The scene graph calls updateGraphicsPipelineState only when this flag is set.
    setFlag(UpdatesGraphicsPipelineState);
  }

  bool updateUniformData(RenderState& state, QSGMaterial*, QSGMaterial*) override {
    QByteArray* buffer = state.uniformData();
    // A 64-byte matrix followed by a 4-byte opacity.
    Q_ASSERT(buffer->size() >= 68);
    bool changed = false;
    if (state.isMatrixDirty()) {
      std::memcpy(buffer->data(), state.combinedMatrix().constData(), 64);
      changed = true;
    }
    if (state.isOpacityDirty()) {
      const float opacity = state.opacity();
      std::memcpy(buffer->data() + 64, &opacity, 4);
      changed = true;
    }
    return changed;
  }

  bool updateGraphicsPipelineState(RenderState&, GraphicsPipelineState* ps, QSGMaterial*, QSGMaterial*) override {
    ps->blendEnable = true;
    ps->srcColor = GraphicsPipelineState::One;
    // Source-over for premultiplied colours: the source is added as it is, and its alpha only dims
    // what lies beneath.
    ps->dstColor = GraphicsPipelineState::OneMinusSrcAlpha;
    // Alpha is left out of the mask, so blending still reads the source alpha but the target's own
    // stays untouched.
    ps->colorWrite = GraphicsPipelineState::R | GraphicsPipelineState::G | GraphicsPipelineState::B;
    return true;
  }
};

}  // namespace

SkyColourMaterial::SkyColourMaterial() {
  setFlag(Blending);
}

QSGMaterialType* SkyColourMaterial::type() const {
  static QSGMaterialType type;
  return &type;
}

QSGMaterialShader* SkyColourMaterial::createShader(QSGRendererInterface::RenderMode) const {
  return new SkyColourShader;
}

int SkyColourMaterial::compare(const QSGMaterial*) const {
  // Instances have nothing to differ in, so their nodes may be batched together.
  return 0;
}

}  // namespace orvex

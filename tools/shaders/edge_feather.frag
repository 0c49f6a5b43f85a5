#version 440
// The planet's soft edge: four linear masks from the left, right, bottom and top edges, each
// transparent at its edge and opaque from 14 % across, times a radial mask opaque out to 78 % of
// the inscribed circle's radius and transparent at the circle.
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
};
layout(binding = 1) uniform sampler2D source;

void main() {
    vec2 t = qt_TexCoord0;
    float m = clamp(t.x / 0.14, 0.0, 1.0)
            * clamp((1.0 - t.x) / 0.14, 0.0, 1.0)
            * clamp((1.0 - t.y) / 0.14, 0.0, 1.0)
            * clamp(t.y / 0.14, 0.0, 1.0);
    float r = length(t - vec2(0.5)) / 0.5;
    m *= 1.0 - clamp((r - 0.78) / (1.0 - 0.78), 0.0, 1.0);
    fragColor = texture(source, t) * (m * qt_Opacity);
}

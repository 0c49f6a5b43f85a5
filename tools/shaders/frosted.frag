#version 440
// A window onto the shared blurred sky: samples the blurred copy behind the panel and keeps it
// inside a rounded rectangle (top and bottom corners may differ).
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 1) in vec2 skyCoord;
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec4 skyRect;
    vec2 windowSize;
    vec2 itemSize;
    float radius;
    float bottomRadius;
};
layout(binding = 1) uniform sampler2D source;

void main() {
    // The sky is opaque; its copy may carry no alpha (a sky drawn as colour alone).
    vec4 c = vec4(texture(source, clamp(skyCoord, vec2(0.0), vec2(1.0))).rgb, 1.0);
    vec2 p = qt_TexCoord0 * itemSize;
    vec2 halfSize = itemSize * 0.5;
    float r = p.y < halfSize.y ? radius : bottomRadius;
    r = min(r, min(halfSize.x, halfSize.y));
    vec2 q = abs(p - halfSize) - (halfSize - vec2(r));
    float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
    float mask = clamp(0.5 - d, 0.0, 1.0);
    fragColor = c * (mask * qt_Opacity);
}

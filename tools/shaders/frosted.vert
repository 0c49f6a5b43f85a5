#version 440
// Finds where each corner of the panel lies on the sky from the panel's own transform, so the
// glass follows every movement (its own, a page sliding, a list scrolling) with nothing to run
// on the CPU.
layout(location = 0) in vec4 qt_Vertex;
layout(location = 1) in vec2 qt_MultiTexCoord0;
layout(location = 0) out vec2 qt_TexCoord0;
layout(location = 1) out vec2 skyCoord;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec4 skyRect;       // the sky in window pixels: x, y, width, height
    vec2 windowSize;
    vec2 itemSize;
    float radius;
    float bottomRadius;
};
out gl_PerVertex { vec4 gl_Position; };

void main() {
    qt_TexCoord0 = qt_MultiTexCoord0;
    gl_Position = qt_Matrix * qt_Vertex;
    vec2 ndc = gl_Position.xy / gl_Position.w;
    // Some backends put y up in normalised device coordinates: the matrix shows which way the
    // window's down goes.
    float down = qt_Matrix[1][1] < 0.0 ? -1.0 : 1.0;
    vec2 window = vec2(ndc.x + 1.0, down * ndc.y + 1.0) * 0.5 * windowSize;
    skyCoord = (window - skyRect.xy) / skyRect.zw;
}

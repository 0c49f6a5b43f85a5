#version 440
// Ink feedback inside a rounded box: a flat highlight plus a splash circle growing from the
// touch point, both kept inside the box's rounded outline.
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec4 highlight;     // straight colour
    vec4 splash;        // straight colour
    vec2 centre;        // item pixels
    vec2 itemSize;
    float splashRadius;
    float radius;
};

void main() {
    vec2 p = qt_TexCoord0 * itemSize;
    vec2 halfSize = itemSize * 0.5;
    float r = min(radius, min(halfSize.x, halfSize.y));
    vec2 q = abs(p - halfSize) - (halfSize - vec2(r));
    float dist = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
    float mask = clamp(0.5 - dist, 0.0, 1.0);
    float inSplash = clamp(splashRadius - length(p - centre) + 0.5, 0.0, 1.0);
    vec4 h = vec4(highlight.rgb * highlight.a, highlight.a);
    vec4 s = vec4(splash.rgb * splash.a, splash.a) * inSplash;
    vec4 c = s + h * (1.0 - s.a);
    fragColor = c * (mask * qt_Opacity);
}

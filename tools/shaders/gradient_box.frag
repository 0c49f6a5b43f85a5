#version 440
// A rounded box filled with a three-stop linear gradient between two points (item pixels),
// anti-aliased at its edge, with an optional inner border: the diagonal fills of the buttons and
// the language chip. With `ringWidth` set, only a ring of that width along the edge is drawn: a
// gradient edge around a translucent card. One quad whose colours are uniforms, so animating
// them touches no geometry.
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec4 color0;
    vec4 color1;
    vec4 color2;
    vec4 stops;         // x, y, z: positions of the three colours
    vec4 line;          // start (x, y) and end (z, w) of the gradient, in item pixels
    vec2 itemSize;
    float radius;
    vec4 borderColor;   // straight colour
    float borderWidth;
    float ringWidth;    // 0: the whole box
};

vec4 premul(vec4 c) { return vec4(c.rgb * c.a, c.a); }

void main() {
    vec2 p = qt_TexCoord0 * itemSize;
    vec2 a = line.xy;
    vec2 d = line.zw - line.xy;
    float t = clamp(dot(p - a, d) / max(dot(d, d), 1e-6), 0.0, 1.0);
    vec4 c;
    if (t <= stops.x) c = color0;
    else if (t <= stops.y) c = mix(color0, color1, (t - stops.x) / max(stops.y - stops.x, 1e-6));
    else if (t <= stops.z) c = mix(color1, color2, (t - stops.y) / max(stops.z - stops.y, 1e-6));
    else c = color2;
    vec2 halfSize = itemSize * 0.5;
    float r = min(radius, min(halfSize.x, halfSize.y));
    vec2 q = abs(p - halfSize) - (halfSize - vec2(r));
    float dist = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
    float mask = clamp(0.5 - dist, 0.0, 1.0);
    if (ringWidth > 0.0) mask *= clamp(dist + ringWidth + 0.5, 0.0, 1.0);
    vec4 fill = premul(c);
    if (borderWidth > 0.0) {
        float inBorder = clamp(dist + borderWidth + 0.5, 0.0, 1.0);
        vec4 b = premul(borderColor) * inBorder;
        fill = b + fill * (1.0 - b.a);
    }
    fragColor = fill * (mask * qt_Opacity);
}

#version 440
// A radial gradient of up to three stops filling the item, centred, reaching the item's edge at
// position 1 (an ellipse in a box that is not square). Colours are straight and blended
// premultiplied, as a Rectangle's gradient is; outside the last stop its colour holds.
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec4 color0;
    vec4 color1;
    vec4 color2;
    vec4 stops;         // x, y, z: positions of the three colours
};

vec4 premul(vec4 c) { return vec4(c.rgb * c.a, c.a); }

void main() {
    float t = length(qt_TexCoord0 - vec2(0.5)) * 2.0;
    vec4 a = premul(color0);
    vec4 b = premul(color1);
    vec4 c = premul(color2);
    vec4 fill;
    if (t <= stops.x) fill = a;
    else if (t <= stops.y) fill = mix(a, b, (t - stops.x) / max(stops.y - stops.x, 1e-6));
    else if (t <= stops.z) fill = mix(b, c, (t - stops.y) / max(stops.z - stops.y, 1e-6));
    else fill = c;
    fragColor = fill * qt_Opacity;
}

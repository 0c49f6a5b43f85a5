#version 440
// One pass of a separable Gaussian blur, run once across and once down: up to 12 taps on each
// side along `offset` (one tap's step in texture coordinates), `reach` of them used, weighted by a
// Gaussian of `sigma` taps and normalised over the taps used. With `tinted` at 1 the result is
// `tint` at the blurred coverage: a glow or shadow cut from the source's shape. The loop's bound
// is fixed, so one compiled shader serves every radius and an animated radius changes uniforms only.
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec2 offset;
    float sigma;
    float reach;
    float tinted;
    vec4 tint;          // straight colour
};
layout(binding = 1) uniform sampler2D source;

void main() {
    vec4 sum = vec4(0.0);
    float total = 0.0;
    float k = -0.5 / max(sigma * sigma, 1e-4);
    for (int i = -12; i <= 12; ++i) {
        float d = float(i);
        float w = abs(d) <= reach ? exp(d * d * k) : 0.0;
        sum += texture(source, qt_TexCoord0 + offset * d) * w;
        total += w;
    }
    sum /= total;
    // As the toolkit's drop shadow draws it: coverage over 0.98, so a solid core is fully tinted.
    vec4 shade = vec4(tint.rgb * tint.a, tint.a) * clamp(sum.a / 0.98, 0.0, 1.0);
    fragColor = mix(sum, shade, tinted) * qt_Opacity;
}

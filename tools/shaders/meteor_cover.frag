#version 440
// What covers the sky keeps, in its alpha, how much of the sky it hides: the meteor shows through
// the rest, as it would if it were drawn under the cover.
layout(location = 0) in vec4 color;
layout(location = 1) in vec2 coverCoord;
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec2 coverScale;
};
layout(binding = 1) uniform sampler2D cover;

void main() {
    fragColor = color * (1.0 - texture(cover, coverCoord).a);
}

#version 440
// The still sky's colour with no coverage: whatever is drawn over it then leaves, in the alpha of
// the picture, how much of the sky it covers.
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
};
layout(binding = 1) uniform sampler2D source;

void main() {
    fragColor = vec4(texture(source, qt_TexCoord0).rgb, 0.0);
}

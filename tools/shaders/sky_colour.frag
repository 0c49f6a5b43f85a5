#version 440
// Blended as premultiplied colour; the material writes no alpha, so the picture's alpha keeps
// only what is drawn over the sky.
layout(location = 0) in vec4 color;
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
};

void main() {
    fragColor = color;
}

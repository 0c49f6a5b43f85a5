#version 440
// A meteor's trail, with where it lies on the picture that covers the sky.
layout(location = 0) in vec4 qt_Vertex;
layout(location = 1) in vec4 vertexColor;
layout(location = 0) out vec4 color;
layout(location = 1) out vec2 coverCoord;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec2 coverScale;    // 1 / the item's size: the cover fills the same rectangle
};
out gl_PerVertex { vec4 gl_Position; };

void main() {
    color = vertexColor * qt_Opacity;
    coverCoord = qt_Vertex.xy * coverScale;
    gl_Position = qt_Matrix * qt_Vertex;
}

#version 440
// The still sky's vertex-coloured geometry (premultiplied colours).
layout(location = 0) in vec4 qt_Vertex;
layout(location = 1) in vec4 vertexColor;
layout(location = 0) out vec4 color;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
};
out gl_PerVertex { vec4 gl_Position; };

void main() {
    color = vertexColor * qt_Opacity;
    gl_Position = qt_Matrix * qt_Vertex;
}

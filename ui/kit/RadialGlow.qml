import QtQuick

// A radial gradient filling its box, reaching the edge at position 1: up to three stops as
// straight colours, drawn by one precompiled shader (no shader is built at run time).
ShaderEffect {
    property color color0: "transparent"
    property color color1: color0
    property color color2: color1
    property real stop0: 0
    property real stop1: 1
    property real stop2: 1

    readonly property vector4d stops: Qt.vector4d(stop0, stop1, stop2, 0)
    fragmentShader: "qrc:/assets/shaders/radial_glow.frag.qsb"
}

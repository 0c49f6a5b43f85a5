import QtQuick

// A rounded box with a linear gradient of up to three stops along any direction (the theme's
// diagonal fills), drawn in one anti-aliased shader quad. Colours are straight (not premultiplied);
// the default direction runs from the top-left corner to the bottom-right one.
ShaderEffect {
    id: root
    property color color0: "transparent"
    property color color1: color0
    property color color2: color1
    property real stop0: 0
    property real stop1: 0.5
    property real stop2: 1
    property real radius: 0
    property color borderColor: "transparent"
    property real borderWidth: 0
    // When set, only an edge of this width is drawn, with the gradient along it.
    property real ringWidth: 0
    property point start: Qt.point(0, 0)
    property point end: Qt.point(width, height)

    readonly property vector4d stops: Qt.vector4d(stop0, stop1, stop2, 0)
    readonly property vector4d line: Qt.vector4d(start.x, start.y, end.x, end.y)
    readonly property size itemSize: Qt.size(width, height)
    fragmentShader: "qrc:/assets/shaders/gradient_box.frag.qsb"
}

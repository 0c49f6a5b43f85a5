import QtQuick
import Orvex.Kit

// Touch ink for a rounded control: a highlight while pressed and a splash that grows from the
// press point and fades, kept inside the control's outline. Drive it with press(x, y) and
// release().
ShaderEffect {
    id: root
    property real radius: height / 2
    property color highlightColor: AppTheme.at("white", 0.06)
    property color splashColor: AppTheme.at("white", 0.22)
    property bool held: false
    property real splashRadius: 0
    property real splashOpacity: 0
    property real highlightOpacity: held ? 1 : 0

    readonly property color highlight: AppTheme.at(highlightColor, highlightOpacity)
    readonly property color splash: AppTheme.at(splashColor, splashOpacity)
    property point centre: Qt.point(width / 2, height / 2)
    readonly property size itemSize: Qt.size(width, height)
    visible: highlightOpacity > 0 || splashOpacity > 0
    fragmentShader: "qrc:/assets/shaders/ripple.frag.qsb"

    Behavior on highlightOpacity { NumberAnimation { duration: 200 } }

    function press(x, y) {
        centre = Qt.point(x, y)
        fade.stop()
        splashOpacity = 1
        held = true
        grow.restart()
    }
    function release() {
        held = false
        fade.restart()
    }

    NumberAnimation {
        id: grow
        target: root
        property: "splashRadius"
        from: 0
        to: Math.hypot(root.width, root.height)
        duration: 450
        easing.type: Easing.OutCubic
    }
    NumberAnimation {
        id: fade
        target: root
        property: "splashOpacity"
        to: 0
        duration: 300
    }
}

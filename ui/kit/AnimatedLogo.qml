import QtQuick
import Orvex

// The breathing crystal logo: a 4 s in-out breath, a red glow behind it when `glow` is set.
Item {
    id: root
    property real size: 200
    property bool glow: true
    property real breathValue: 0
    readonly property real v: breath.running ? breathValue : 0.5

    implicitWidth: size * 1.36
    implicitHeight: size * 1.36

    SequentialAnimation {
        id: breath
        running: OrvexMotion.live && root.visible
        loops: Animation.Infinite
        NumberAnimation { target: root; property: "breathValue"; from: 0; to: 1; duration: 4000; easing.type: Easing.BezierSpline; easing.bezierCurve: AppTheme.easeInOut }
        NumberAnimation { target: root; property: "breathValue"; from: 1; to: 0; duration: 4000; easing.type: Easing.BezierSpline; easing.bezierCurve: AppTheme.easeInOut }
    }

    BoxShadow {
        visible: root.glow
        anchors.centerIn: parent
        width: root.size * 1.36 + 2 * 0.03 * root.size
        height: width
        radius: width / 2
        color: AppTheme.at(AppTheme.primary, 0.28 + 0.22 * root.v)
        blur: 30 + 26 * root.v
    }
    Image {
        anchors.centerIn: parent
        width: root.size
        height: root.size
        source: "qrc:/assets/logo-crystal-glow-2k.png"
        sourceSize.width: Math.min(2048, root.size * 3)
        sourceSize.height: Math.min(2048, root.size * 3)
        fillMode: Image.PreserveAspectFit
        smooth: true
        mipmap: true
        opacity: 0.78 + 0.22 * root.v
    }
}

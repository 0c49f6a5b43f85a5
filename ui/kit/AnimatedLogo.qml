import QtQuick
import QtQuick.Window
import Orvex.Kit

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
        // Decoding the 2k picture costs a start-up about 16 MiB and a good part of its first
        // frame; the 512 one is the same picture and enough while it holds twice the drawn size.
        readonly property real needed: root.size * 2 * Math.max(1, Screen.devicePixelRatio)
        source: needed <= 512 ? "qrc:/assets/logo-crystal-glow-512.png" : "qrc:/assets/logo-crystal-glow-2k.png"
        // Decoded off the GUI thread at the size it is drawn (no mip levels then): the splash
        // that shows it first starts transparent, so the first frame does not wait for it.
        readonly property int decoded: Math.min(2048, Math.ceil(root.size * Math.max(1, Screen.devicePixelRatio)))
        sourceSize.width: decoded
        sourceSize.height: decoded
        asynchronous: true
        fillMode: Image.PreserveAspectFit
        smooth: true
        opacity: 0.78 + 0.22 * root.v
    }
}

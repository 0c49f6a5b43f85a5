import QtQuick
import Orvex.Kit

// An indeterminate progress ring; turns only while it can be seen.
Item {
    id: root
    property color color: AppTheme.primary
    property real size: 16
    property real lineWidth: 2
    // The arc's length in radians.
    property real sweep: Math.PI * 1.4
    // How far the middle of the line stands in from the edge.
    property real inset: lineWidth / 2
    property bool running: true
    implicitWidth: size
    implicitHeight: size

    Canvas {
        id: ring
        anchors.fill: parent
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            ctx.lineWidth = root.lineWidth
            ctx.lineCap = "round"
            ctx.strokeStyle = root.color
            ctx.beginPath()
            const r = Math.min(width, height) / 2 - root.inset
            if (r <= 0) return
            ctx.arc(width / 2, height / 2, r, 0, root.sweep)
            ctx.stroke()
        }
        onWidthChanged: requestPaint()
        onHeightChanged: requestPaint()
        RotationAnimator on rotation {
            from: 0
            to: 360
            duration: 900
            loops: Animation.Infinite
            running: root.running && root.visible && OrvexMotion.live
        }
    }
    onColorChanged: ring.requestPaint()
    onSweepChanged: ring.requestPaint()
    onLineWidthChanged: ring.requestPaint()
    onInsetChanged: ring.requestPaint()
}

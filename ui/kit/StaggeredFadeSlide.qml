import QtQuick
import Orvex.Kit

// Entrance of list content: waits index x step, then fades the content in while it slides up
// from 3 % of its own height below its place, 380 ms ease-out-cubic. Plays once per creation.
Item {
    id: root
    property int index: 0
    property int step: AppTheme.staggerStep
    default property alias content: holder.data
    // 0 before the entrance, 1 after it.
    property real progress: OrvexMotion.enabled ? 0 : 1
    readonly property bool started: _started
    property bool _started: false
    readonly property int delay: Math.max(0, index) * step
    signal entranceStarted()

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height

    Item {
        id: holder
        width: root.width
        height: root.height
        opacity: root.progress
        y: (1 - root.progress) * 0.03 * root.height
    }

    Timer {
        id: wait
        interval: root.delay
        onTriggered: entrance.start()
    }
    NumberAnimation {
        id: entrance
        target: root
        property: "progress"
        from: 0
        to: 1
        duration: AppTheme.entranceDuration
        easing.type: Easing.BezierSpline
        easing.bezierCurve: AppTheme.easeOutCubic
        onStarted: root.entranceStarted()
    }
    Component.onCompleted: {
        if (!OrvexMotion.enabled) return
        _started = true
        if (delay === 0) entrance.start()
        else wait.start()
    }
}

import QtQuick
import Orvex.Kit

// The one press feel: while `pressed`, the target shrinks to `pressedScale` in 110 ms (ease-out)
// and its opacity goes to `pressedOpacity`; when let go it springs back to 1 in 420 ms
// (ease-out-back). Put one inside the item it animates.
Item {
    id: feel
    required property Item target
    property bool pressed: false
    property real pressedScale: 0.97
    property real pressedOpacity: 1
    property int opacityPressDuration: AppTheme.pressDuration
    visible: false

    onPressedChanged: {
        scaleAnim.stop()
        opacityAnim.stop()
        scaleAnim.to = pressed ? pressedScale : 1
        scaleAnim.duration = pressed ? AppTheme.pressDuration : AppTheme.releaseDuration
        scaleAnim.easing.bezierCurve = pressed ? AppTheme.easeOut : AppTheme.easeOutBack
        opacityAnim.to = pressed ? pressedOpacity : 1
        opacityAnim.duration = pressed ? opacityPressDuration : AppTheme.releaseDuration
        opacityAnim.easing.bezierCurve = pressed ? AppTheme.easeOut : AppTheme.easeOutBack
        scaleAnim.start()
        if (pressedOpacity !== 1) opacityAnim.start()
    }

    NumberAnimation {
        id: scaleAnim
        target: feel.target
        property: "scale"
        easing.type: Easing.BezierSpline
        easing.bezierCurve: AppTheme.easeOut
    }
    NumberAnimation {
        id: opacityAnim
        target: feel.target
        property: "opacity"
        easing.type: Easing.BezierSpline
        easing.bezierCurve: AppTheme.easeOut
    }
}

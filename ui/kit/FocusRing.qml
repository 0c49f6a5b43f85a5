import QtQuick
import Orvex 1.0
import Orvex.Kit

// The keyboard focus ring: brand red, drawn a few pixels outside the control with a dark gap
// between, so it reads on the dark glass and on the red buttons alike. It shows only while
// `shown` (by default: the parent has active focus and the user moves with the keyboard).
Item {
    id: ring
    property real radius: 0
    property bool shown: parent ? KeyboardFocus.visible && parent.activeFocus : false
    readonly property real offset: 4

    objectName: "focusRing"
    anchors.fill: parent
    anchors.margins: -offset
    visible: shown
    z: 1000
    Accessible.ignored: true

    Rectangle {
        anchors.fill: parent
        anchors.margins: 1.5
        radius: Math.max(0, ring.radius + ring.offset - 1.5)
        color: "transparent"
        border.width: 2
        border.color: AppTheme.focusRingHalo
    }
    Rectangle {
        anchors.fill: parent
        radius: ring.radius > 0 ? ring.radius + ring.offset : 0
        color: "transparent"
        border.width: 2
        border.color: AppTheme.primary
        antialiasing: true
    }
}

import QtQuick
import Orvex 1.0
import Orvex.Kit

// The on/off switch of settings rows. It holds no state: it shows `value` and, on a tap, asks
// for the opposite through `toggled(newValue)`.
Item {
    id: root
    property bool value: false
    // What a screen reader calls it. Inside a ToggleRow the row is the control (`standalone`
    // false): the switch alone takes no focus of its own.
    property string accessibleName: ""
    property bool standalone: true
    signal toggled(bool newValue)

    implicitWidth: 51
    implicitHeight: 31

    BoxShadow {
        anchors.centerIn: track
        width: track.width
        height: track.height
        radius: track.radius
        color: AppTheme.at(AppTheme.primary, root.value ? 0.45 : 0)
        blur: 12
        Behavior on color { ColorAnimation { duration: 200; easing.type: Easing.BezierSpline; easing.bezierCurve: AppTheme.easeOut } }
    }
    Rectangle {
        id: track
        anchors.fill: parent
        radius: height / 2
        color: root.value ? AppTheme.primary : AppTheme.at("white", 0.12)
        Behavior on color { ColorAnimation { duration: 200; easing.type: Easing.BezierSpline; easing.bezierCurve: AppTheme.easeOut } }
    }
    Item {
        id: knob
        width: 27
        height: 27
        y: 2
        x: root.value ? root.width - width - 2 : 2
        Behavior on x { NumberAnimation { duration: 300; easing.type: Easing.BezierSpline; easing.bezierCurve: AppTheme.easeOutBack } }
        BoxShadow {
            anchors.centerIn: parent
            width: parent.width
            height: parent.height
            radius: width / 2
            color: AppTheme.at("black", 0.3)
            blur: 4
            offsetY: 2
        }
        BoxShadow {
            anchors.centerIn: parent
            width: parent.width
            height: parent.height
            radius: width / 2
            color: AppTheme.at("black", 0.1)
            blur: 1
        }
        Rectangle {
            anchors.fill: parent
            radius: width / 2
            color: "white"
        }
    }
    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: root.flip()
    }
    FocusTarget {
        visible: root.standalone
        role: Accessible.CheckBox
        name: root.accessibleName
        checkable: true
        checked: root.value
        radius: height / 2
        onActivated: root.flip()
    }

    function flip() {
        Haptics.selectionClick()
        root.toggled(!root.value)
    }
}

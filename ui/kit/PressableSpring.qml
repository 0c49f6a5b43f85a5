import QtQuick
import Orvex 1.0
import Orvex.Kit

// Press feedback for any content: shrinks while held, springs back when let go; a tap gives a
// selection tick and then `tapped()`. The whole area of the content is the tap target.
Item {
    id: root
    property real pressedScale: 0.97
    property bool haptic: true
    // What a screen reader calls it and how; the content alone says nothing to one.
    property string accessibleName: ""
    property string accessibleDescription: ""
    property int accessibleRole: Accessible.Button
    property bool checked: false
    property real focusRadius: 14
    readonly property bool pressed: area.pressed
    default property alias content: holder.data
    signal tapped()

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height

    Item {
        id: holder
        anchors.fill: parent
        transformOrigin: Item.Center
        PressFeel {
            target: holder
            pressed: area.pressed
            pressedScale: root.pressedScale
            pressedOpacity: 0.92
        }
    }
    MouseArea {
        id: area
        anchors.fill: parent
        enabled: root.enabled
        cursorShape: Qt.PointingHandCursor
        onClicked: root.activate()
    }
    FocusTarget {
        objectName: root.objectName !== "" ? root.objectName + "Focus" : ""
        role: root.accessibleRole
        name: root.accessibleName
        description: root.accessibleDescription
        active: root.enabled
        checkable: root.accessibleRole === Accessible.RadioButton || root.accessibleRole === Accessible.CheckBox
        checked: root.checked
        radius: root.focusRadius
        onActivated: root.activate()
    }

    function activate() {
        if (root.haptic) Haptics.selectionClick()
        root.tapped()
    }
}

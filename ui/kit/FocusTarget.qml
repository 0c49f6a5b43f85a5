import QtQuick
import Orvex 1.0
import Orvex.Kit

// What makes a control usable without a mouse: put one inside the control (it fills it). It
// takes Tab focus while `active`, turns Enter, Return and Space into `activated()`, draws the
// focus ring under keyboard focus, scrolls itself into view inside a Flickable when it gets
// focus, and stands in the accessibility tree for the control: `role`, `name` (what the control
// does, in the current language), `checked` for toggles, the press and toggle actions.
Item {
    id: root
    property string name: ""
    property string description: ""
    property int role: Accessible.Button
    property bool active: true
    // False keeps it out of the Tab order while it still activates (one stop for a group).
    property bool tabStop: true
    property bool checkable: false
    property bool checked: false
    property real radius: 0
    signal activated()

    anchors.fill: parent
    z: 1000
    // Qt refuses to take the focus item out of the Tab order; it leaves when focus does.
    activeFocusOnTab: (root.active && root.enabled && root.tabStop) || root.activeFocus
    Accessible.role: root.role
    Accessible.name: root.name
    Accessible.description: root.description
    Accessible.focusable: root.active && root.enabled
    Accessible.ignored: !root.visible
    Accessible.checkable: root.checkable
    Accessible.checked: root.checked
    Accessible.onPressAction: root.trigger()
    Accessible.onToggleAction: root.trigger()

    function trigger() {
        if (root.active && root.enabled) root.activated()
    }

    Keys.onPressed: (event) => {
        if (!KeyboardFocus.isActivationKey(event.key)) return
        if (event.modifiers & ~Qt.KeypadModifier) return
        event.accepted = true
        if (!event.isAutoRepeat) root.trigger()
    }
    onActiveFocusChanged: if (activeFocus) FocusScroll.reveal(root)

    FocusRing {
        radius: root.radius
    }
}

import QtQuick
import Orvex 1.0
import Orvex.Kit

// A settings row with an on/off switch. It shows `value` and asks for a change through
// `toggled(newValue)`; the owner stores it. `note`, when set, is a second dim line under the
// subtitle.
Item {
    id: root
    property string icon: ""
    property string title: ""
    property string subtitle: ""
    property string note: ""
    property bool value: false
    signal toggled(bool newValue)

    implicitHeight: Math.max(31, texts.implicitHeight) + 22

    IconTile {
        id: tile
        x: 16
        anchors.verticalCenter: parent.verticalCenter
        icon: root.icon
        color: AppTheme.primary
    }
    Column {
        id: texts
        anchors.left: tile.right
        anchors.leftMargin: AppTheme.spaceMd
        anchors.right: toggle.left
        anchors.rightMargin: AppTheme.spaceMd
        anchors.verticalCenter: parent.verticalCenter
        spacing: AppTheme.spaceHair
        AppText {
            width: parent.width
            text: root.title
            Accessible.ignored: true
            color: AppTheme.textColor
            font.family: AppTheme.fontFamily
            font.pixelSize: AppTheme.textXl
            font.weight: Font.Medium
            font.letterSpacing: -0.2
            elide: Text.ElideRight
        }
        AppText {
            width: parent.width
            text: root.subtitle
            Accessible.ignored: true
            color: AppTheme.at("white", 0.38)
            font.family: AppTheme.fontFamily
            font.pixelSize: AppTheme.textXs
            // What the option does, in full: it wraps rather than losing its end.
            wrapMode: Text.Wrap
        }
        AppText {
            objectName: "toggleRowNote"
            width: parent.width
            visible: root.note !== ""
            text: root.note
            Accessible.ignored: true
            color: AppTheme.at("white", 0.38)
            font.family: AppTheme.fontFamily
            font.pixelSize: AppTheme.textXs
            wrapMode: Text.Wrap
        }
    }
    MiniToggle {
        id: toggle
        objectName: root.objectName + "Toggle"
        anchors.right: parent.right
        anchors.rightMargin: AppTheme.spaceXl
        anchors.verticalCenter: parent.verticalCenter
        value: root.value
        standalone: false
        onToggled: (newValue) => root.toggled(newValue)
    }
    FocusTarget {
        objectName: root.objectName !== "" ? root.objectName + "Focus" : ""
        role: Accessible.CheckBox
        name: root.title
        description: root.subtitle !== "" && root.note !== "" ? root.subtitle + ". " + root.note : root.subtitle + root.note
        checkable: true
        checked: root.value
        radius: AppTheme.radiusLg
        onActivated: {
            Haptics.selectionClick()
            root.toggled(!root.value)
        }
    }
}

pragma ComponentBehavior: Bound

import QtQuick
import Orvex
import Orvex.Kit

// Copies `textToCopy` to the system clipboard and says so for two seconds. Every tap copies again
// and starts its own clearing timer; the first of them to run out ends the copied state.
Item {
    id: root
    property string textToCopy: ""
    property string copyLabel: ""
    property string copiedLabel: ""
    property bool copied: false
    readonly property int copiedMs: 2000

    implicitWidth: row.implicitWidth + 28
    implicitHeight: 38

    function copy() {
        Haptics.selectionClick()
        Clipboard.setText(textToCopy)
        copied = true
        clearing.createObject(root)
    }

    // Timed by the event loop's timers, which a step of the wall clock does not move.
    Component {
        id: clearing
        Timer {
            id: timer
            interval: root.copiedMs
            running: true
            onTriggered: {
                root.copied = false
                timer.destroy()
            }
        }
    }

    Rectangle {
        id: body
        anchors.fill: parent
        radius: height / 2
        color: AppTheme.at("white", 0.05)
        border.width: 1
        border.color: root.copied ? AppTheme.at(AppTheme.success, 0.4) : AppTheme.at(AppTheme.primary, 0.3)
        PressFeel {
            target: body
            pressed: area.pressed
        }
        Row {
            id: row
            anchors.centerIn: parent
            spacing: AppTheme.spaceSm
            Icon {
                anchors.verticalCenter: parent.verticalCenter
                name: root.copied ? "check" : "content_copy"
                size: 16
                color: root.copied ? AppTheme.success : AppTheme.primary
            }
            AppText {
                objectName: "bonusCopyLabel"
                anchors.verticalCenter: parent.verticalCenter
                text: root.copied ? root.copiedLabel : root.copyLabel
                color: AppTheme.textColor
                font.family: AppTheme.fontFamily
                font.pixelSize: AppTheme.textSm
                font.weight: Font.DemiBold
            }
        }
    }
    MouseArea {
        id: area
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: root.copy()
    }
    FocusTarget {
        objectName: root.objectName !== "" ? root.objectName + "Focus" : ""
        name: root.copied ? root.copiedLabel : root.copyLabel
        radius: height / 2
        onActivated: root.copy()
    }
}

import QtQuick
import Orvex
import Orvex.Kit

// A preset top-up amount. Without an action it neither reacts nor changes.
Rectangle {
    id: root
    property string label: ""
    property var action: null
    readonly property bool active: typeof action === "function"
    readonly property bool pressed: active && area.pressed

    implicitWidth: labelText.implicitWidth + 32
    implicitHeight: 38
    radius: height / 2
    color: pressed ? AppTheme.at(AppTheme.primary, 0.22) : AppTheme.at("white", 0.05)
    border.width: 1
    border.color: pressed ? AppTheme.at(AppTheme.primary, 0.6) : AppTheme.at("white", 0.12)
    opacity: active ? 1 : 0.5
    scale: pressed ? 0.94 : 1
    Behavior on scale { NumberAnimation { duration: 120; easing.type: Easing.OutCubic } }

    AppText {
        id: labelText
        anchors.centerIn: parent
        text: root.label
        Accessible.ignored: true
        color: AppTheme.textColor
        font.family: AppTheme.fontFamily
        font.pixelSize: AppTheme.textMd
        font.weight: Font.DemiBold
    }
    MouseArea {
        id: area
        anchors.fill: parent
        enabled: root.active
        cursorShape: root.active ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: root.activate()
    }
    FocusTarget {
        objectName: root.objectName !== "" ? root.objectName + "Focus" : ""
        name: root.label
        active: root.active
        radius: height / 2
        onActivated: root.activate()
    }

    function activate() {
        Haptics.selectionClick()
        AppTheme.invoke(root.action)
    }
}

import QtQuick
import Orvex.Kit

// One used slot: its number and the way to its configuration sheet.
Item {
    id: root
    property int slot: 1
    property bool divided: false
    signal configRequested()

    implicitHeight: (divided ? line.height : 0) + Math.max(labels.implicitHeight, button.height) + 24

    Hairline {
        id: line
        visible: root.divided
        width: parent.width
        leftInset: 0
        rightInset: 0
    }
    Column {
        id: labels
        anchors.left: parent.left
        anchors.right: button.left
        anchors.rightMargin: AppTheme.spaceMd
        anchors.verticalCenter: button.verticalCenter
        spacing: AppTheme.spaceXs
        Caption {
            width: parent.width
            text: Tr.t("devices.slot", [root.slot])
        }
        AppText {
            objectName: "deviceName_" + root.slot
            width: parent.width
            text: Tr.t("devices.deviceN", [root.slot])
            color: AppTheme.primary
            font.family: AppTheme.fontFamily
            font.pixelSize: AppTheme.text3xl
            font.weight: Font.DemiBold
            elide: Text.ElideRight
        }
    }
    AnimatedButton {
        id: button
        objectName: "deviceGetConfig_" + root.slot
        anchors.right: parent.right
        y: (root.divided ? line.height : 0) + 12
        height: 38
        variant: "secondary"
        text: Tr.t("devices.getConfig")
        action: function() { root.configRequested() }
    }
}

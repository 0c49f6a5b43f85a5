import QtQuick
import Orvex
import Orvex.Kit

// One group in the home screen's server sheet: icon, localised name and description, latency for
// non-automatic groups, and the selection circle.
PressableSpring {
    id: root
    property string tag: ""
    property string shownName: ""
    property string shownDescription: ""
    // The Material Icons ligature.
    property string icon: ""
    property bool isAuto: false
    property bool selected: false
    property int latency: 0

    objectName: tag !== "" ? "serverRow_" + tag : ""
    implicitWidth: 320
    implicitHeight: card.implicitHeight
    accessibleRole: Accessible.RadioButton
    accessibleName: tag !== "" ? shownName + (isAuto ? "" : ", " + ServerLogic.latencyText(latency)) : ""
    accessibleDescription: shownDescription
    checked: selected
    focusRadius: 16

    Rectangle {
        id: card
        width: root.width
        implicitHeight: Math.max(32, texts.implicitHeight) + 20
        height: implicitHeight
        radius: AppTheme.radiusXl
        color: root.selected ? AppTheme.at(AppTheme.primary, 0.1) : AppTheme.at("white", 0.03)
        border.width: 1
        border.color: root.selected ? AppTheme.at(AppTheme.primary, 0.45) : AppTheme.at("white", 0.08)
        Behavior on color { ColorAnimation { duration: 180; easing.type: Easing.OutQuad } }
        Behavior on border.color { ColorAnimation { duration: 180; easing.type: Easing.OutQuad } }

        IconTile {
            id: tile
            x: 12
            anchors.verticalCenter: parent.verticalCenter
            icon: root.icon
            color: AppTheme.primary
            size: 32
        }
        Column {
            id: texts
            anchors.left: tile.right
            anchors.leftMargin: AppTheme.spaceMd
            anchors.right: trailing.left
            anchors.rightMargin: AppTheme.spaceCompact
            anchors.verticalCenter: parent.verticalCenter
            spacing: AppTheme.space2xs
            AppText {
                width: parent.width
                text: root.shownName
                color: AppTheme.textColor
                font.family: AppTheme.fontFamily
                font.pixelSize: AppTheme.textMd
                font.weight: Font.DemiBold
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            AppText {
                width: parent.width
                text: root.shownDescription
                color: AppTheme.muted
                font.family: AppTheme.fontFamily
                font.pixelSize: AppTheme.textTiny
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }
        Row {
            id: trailing
            anchors.right: parent.right
            anchors.rightMargin: AppTheme.spaceMd
            anchors.verticalCenter: parent.verticalCenter
            spacing: AppTheme.spaceCompact
            Column {
                visible: !root.isAuto
                anchors.verticalCenter: parent.verticalCenter
                spacing: AppTheme.spaceTight
                SignalBars {
                    anchors.horizontalCenter: parent.horizontalCenter
                    latency: root.latency
                }
                LatencyText {
                    anchors.horizontalCenter: parent.horizontalCenter
                    latency: root.latency
                    size: 10.5
                }
            }
            SelectionCircle {
                anchors.verticalCenter: parent.verticalCenter
                selected: root.selected
                size: 20
            }
        }
    }
}

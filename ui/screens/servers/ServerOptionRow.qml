import QtQuick
import Orvex
import Orvex.Kit

// One group in the home screen's server sheet: icon, localised name and description, latency for
// non-automatic groups, and the selection circle. `entry` is a catalogue map (ServerCatalog).
PressableSpring {
    id: root
    property var entry: null
    property bool selected: false
    property int latency: 0
    readonly property bool isAuto: !!(entry && entry.isAuto)

    objectName: entry ? "serverRow_" + entry.tag : ""
    implicitWidth: 320
    implicitHeight: card.implicitHeight
    accessibleRole: Accessible.RadioButton
    accessibleName: entry ? ServerCatalog.name(entry) + (isAuto ? "" : ", " + ServerLogic.latencyText(latency)) : ""
    accessibleDescription: entry ? ServerCatalog.description(entry) : ""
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
            icon: ServerCatalog.glyph(root.entry)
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
                text: ServerCatalog.name(root.entry)
                color: AppTheme.textColor
                font.family: AppTheme.fontFamily
                font.pixelSize: AppTheme.textMd
                font.weight: Font.DemiBold
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            AppText {
                width: parent.width
                text: ServerCatalog.description(root.entry)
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

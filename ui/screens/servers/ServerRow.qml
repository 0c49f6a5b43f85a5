import QtQuick
import Orvex
import Orvex.Kit

// A group on the servers screen: icon, English name and description as the catalogue stores
// them, the bars over the latency, and the selection circle, in a frosted card that turns red
// when selected.
PressableSpring {
    id: root
    property string tag: ""
    property string name: ""
    property string description: ""
    // The Material Icons ligature.
    property string icon: ""
    property bool selected: false
    property int latency: 0

    objectName: tag !== "" ? "serverRow_" + tag : ""
    implicitWidth: 360
    implicitHeight: Math.max(44, texts.implicitHeight) + 32
    accessibleRole: Accessible.RadioButton
    accessibleName: tag !== "" ? name + ", " + ServerLogic.latencyText(latency) : ""
    accessibleDescription: description
    checked: selected
    focusRadius: 28

    Item {
        id: card
        width: root.width
        height: root.height

        // red glow behind a selected card
        BoxShadow {
            anchors.centerIn: parent
            width: parent.width
            height: parent.height
            radius: AppTheme.cardRadius
            color: AppTheme.at(AppTheme.primary, 0.28)
            blur: 26
            opacity: root.selected ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: 200 } }
        }
        Frosted {
            anchors.fill: parent
            anchors.margins: 0.8
            radius: AppTheme.radiusRow
            blur: 18
        }
        Rectangle {
            anchors.fill: parent
            radius: AppTheme.cardRadius
            color: root.selected ? AppTheme.at(AppTheme.primary, 0.08) : AppTheme.at(AppTheme.surface, 0.4)
            Behavior on color { ColorAnimation { duration: 200 } }
        }
        // The 0.8 px edge, fading from its first colour to its second across the card.
        GradientBox {
            anchors.fill: parent
            radius: AppTheme.cardRadius
            ringWidth: 0.8
            color0: root.selected ? AppTheme.at(AppTheme.primary, 0.55) : AppTheme.at("white", 0.14)
            color1: color0
            stop1: 0
            color2: root.selected ? AppTheme.at(AppTheme.primary, 0.16) : AppTheme.at("white", 0.04)
            Behavior on color0 { ColorAnimation { duration: 200 } }
            Behavior on color2 { ColorAnimation { duration: 200 } }
        }
        IconTile {
            id: tile
            x: 16
            anchors.verticalCenter: parent.verticalCenter
            icon: root.icon
            color: AppTheme.primary
            size: 44
        }
        Column {
            id: texts
            anchors.left: tile.right
            anchors.leftMargin: AppTheme.spaceLg
            anchors.right: trailing.left
            anchors.rightMargin: AppTheme.spaceMd
            anchors.verticalCenter: parent.verticalCenter
            spacing: AppTheme.spaceTight
            AppText {
                width: parent.width
                text: root.name
                color: AppTheme.textColor
                font.family: AppTheme.fontFamily
                font.pixelSize: AppTheme.textXl
                font.weight: Font.DemiBold
                elide: Text.ElideRight
            }
            AppText {
                width: parent.width
                text: root.description
                color: AppTheme.muted
                font.family: AppTheme.fontFamily
                font.pixelSize: AppTheme.textXs
                elide: Text.ElideRight
            }
        }
        Row {
            id: trailing
            anchors.right: parent.right
            anchors.rightMargin: AppTheme.spaceRoomy
            anchors.verticalCenter: parent.verticalCenter
            spacing: AppTheme.spaceLg
            Column {
                anchors.verticalCenter: parent.verticalCenter
                spacing: AppTheme.spaceXs
                SignalBars {
                    anchors.horizontalCenter: parent.horizontalCenter
                    latency: root.latency
                }
                LatencyText {
                    anchors.horizontalCenter: parent.horizontalCenter
                    latency: root.latency
                    coloured: false
                    size: 12
                }
            }
            SelectionCircle {
                anchors.verticalCenter: parent.verticalCenter
                selected: root.selected
                size: 24
            }
        }
    }
}

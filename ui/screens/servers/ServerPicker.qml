import QtQuick
import Orvex
import Orvex.Kit

// The home screen's compact server button: a pill with the group's icon, "SERVER" over its
// localised name, the pulsing bars and latency for non-automatic groups, and a chevron.
// Defaults follow the chosen group; `tapped()` is for opening the server sheet.
PressableSpring {
    id: root
    // The group the saved choice stands for, by the catalogue rule in C++, with its latency.
    readonly property string tag: choice.tag
    readonly property int latency: choice.latency
    readonly property bool isAuto: choice.isAuto
    // 0 … 1 every 1600 ms for as long as the picker exists.
    property real pulse

    implicitWidth: pill.implicitWidth
    implicitHeight: pill.implicitHeight
    accessibleName: Tr.t("a11y.serverPicker", [choice.shownName])
    accessibleDescription: isAuto ? "" : ServerLogic.latencyText(latency)
    focusRadius: height / 2

    ServerChoice {
        id: choice
    }

    NumberAnimation on pulse {
        from: 0
        to: 1
        duration: 1600
        loops: Animation.Infinite
        running: root.visible && !root.isAuto && OrvexMotion.live
    }

    Item {
        id: pill
        implicitWidth: content.implicitWidth + 32
        implicitHeight: content.implicitHeight + 20
        width: implicitWidth
        height: implicitHeight

        // faint red glow
        BoxShadow {
            anchors.centerIn: parent
            width: parent.width
            height: parent.height
            radius: height / 2
            color: AppTheme.at(AppTheme.primary, 0.12)
            blur: 12
        }
        Frosted {
            anchors.fill: parent
            radius: height / 2
            blur: 10
        }
        Rectangle {
            anchors.fill: parent
            radius: height / 2
            gradient: Gradient {
                GradientStop { position: 0; color: AppTheme.at("white", 0.08) }
                GradientStop { position: 1; color: AppTheme.at("white", 0.02) }
            }
            border.width: 1
            border.color: AppTheme.at("white", 0.12)
        }
        Rectangle {
            // top highlight
            x: 24
            y: 1
            width: parent.width - 48
            height: 1
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: AppTheme.at("white", 0) }
                GradientStop { position: 0.5; color: AppTheme.at("white", 0.35) }
                GradientStop { position: 1; color: AppTheme.at("white", 0) }
            }
        }
        Row {
            id: content
            x: 16
            anchors.verticalCenter: parent.verticalCenter
            spacing: AppTheme.spaceCompact
            IconTile {
                anchors.verticalCenter: parent.verticalCenter
                icon: choice.icon
                color: AppTheme.primary
                size: 26
            }
            Column {
                anchors.verticalCenter: parent.verticalCenter
                spacing: AppTheme.spaceHair
                AppText {
                    text: Tr.t("home.server")
                    color: AppTheme.at("white", 0.4)
                    font.family: AppTheme.fontFamily
                    font.pointSize: AppTheme.px(AppTheme.textBadge)
                    font.weight: Font.Bold
                    font.letterSpacing: 1.6
                }
                AppText {
                    text: choice.shownName
                    color: AppTheme.textColor
                    font.family: AppTheme.fontFamily
                    font.pixelSize: AppTheme.textMd
                    font.weight: Font.DemiBold
                }
            }
            PulsingSignalBars {
                visible: !root.isAuto
                anchors.verticalCenter: parent.verticalCenter
                latency: root.latency
                pulse: root.pulse
            }
            LatencyText {
                visible: !root.isAuto
                anchors.verticalCenter: parent.verticalCenter
                latency: root.latency
                size: 11
            }
            Icon {
                anchors.verticalCenter: parent.verticalCenter
                name: "unfold_more"
                size: 13
                color: AppTheme.at("white", 0.38)
            }
        }
    }
}

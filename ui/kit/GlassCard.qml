import QtQuick
import QtQuick.Layouts
import Orvex.Kit

// The standard glass panel: shadowed rounded box, frosted backdrop, faint gradient fill, a top
// highlight and a bottom shade, then an optional header (title, subtitle, badge) and the content.
// Content items are stretched to the panel's inner width.
Item {
    id: root
    property string title: ""
    property string subtitle: ""
    property Item badge: null
    property bool elevated: false
    property bool accent: false
    property real padding: AppTheme.space2xl
    property real radius: AppTheme.cardRadius
    default property alias content: body.data

    readonly property Item contentBody: body
    readonly property bool hasHeader: title !== "" || subtitle !== "" || badge !== null

    implicitWidth: 320
    implicitHeight: column.implicitHeight + 2 * padding

    onBadgeChanged: if (badge) badge.parent = badgeSlot

    BoxShadow {
        anchors.centerIn: parent
        width: root.width
        height: root.height
        radius: root.radius
        color: AppTheme.at("black", root.elevated ? 0.45 : 0.22)
        blur: root.elevated ? 40 : 20
        offsetY: root.elevated ? 18 : 10
    }

    Frosted {
        anchors.fill: parent
        radius: root.radius
        blur: 10
    }

    Rectangle {
        anchors.fill: parent
        radius: root.radius
        gradient: Gradient {
            GradientStop { position: 0; color: root.accent ? AppTheme.at(AppTheme.primary, 0.10) : AppTheme.at("white", 0.035) }
            GradientStop { position: root.accent ? 0.52 : 0.45; color: AppTheme.at("white", root.accent ? 0.03 : 0.012) }
            GradientStop { position: 1; color: root.accent ? AppTheme.at(AppTheme.primary, 0.02) : AppTheme.at("white", 0.006) }
        }
    }

    // Top highlight
    Rectangle {
        x: root.width * 0.1
        width: root.width * 0.8
        height: 1
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: "transparent" }
            GradientStop { position: 0.5; color: AppTheme.at("white", 0.3) }
            GradientStop { position: 1; color: "transparent" }
        }
    }

    // Bottom shade: 24 high, bottom corners rounded with the panel.
    Item {
        anchors.bottom: parent.bottom
        width: root.width
        height: Math.min(24, root.height)
        clip: true
        Rectangle {
            readonly property real extra: root.radius
            anchors.bottom: parent.bottom
            width: parent.width
            height: parent.height + extra
            radius: root.radius
            gradient: Gradient {
                GradientStop { position: 0; color: "transparent" }
                GradientStop { position: 1 - 24 / (24 + root.radius); color: "transparent" }
                GradientStop { position: 1; color: AppTheme.at("black", 0.05) }
            }
        }
    }

    Column {
        id: column
        x: root.padding
        y: root.padding
        width: root.width - 2 * root.padding

        RowLayout {
            id: header
            visible: root.hasHeader
            width: parent.width
            spacing: AppTheme.spaceMd
            ColumnLayout {
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignTop
                spacing: AppTheme.space2xs
                AppText {
                    Layout.fillWidth: true
                    visible: root.title !== ""
                    text: root.title
                    color: AppTheme.textColor
                    font.family: AppTheme.fontFamily
                    font.pixelSize: AppTheme.text2xl
                    font.weight: Font.DemiBold
                    font.letterSpacing: -0.4
                    elide: Text.ElideRight
                }
                AppText {
                    Layout.fillWidth: true
                    visible: root.subtitle !== ""
                    text: root.subtitle
                    color: AppTheme.muted
                    font.family: AppTheme.fontFamily
                    font.pixelSize: AppTheme.textSm
                    wrapMode: Text.Wrap
                }
            }
            Item {
                id: badgeSlot
                Layout.alignment: Qt.AlignTop | Qt.AlignRight
                implicitWidth: root.badge ? root.badge.implicitWidth : 0
                implicitHeight: root.badge ? root.badge.implicitHeight : 0
            }
        }
        Item {
            visible: root.hasHeader
            width: 1
            height: 14
        }
        Column {
            id: body
            width: parent.width
            onChildrenChanged: {
                for (let i = 0; i < children.length; ++i) {
                    const c = children[i]
                    c.width = Qt.binding(() => body.width)
                }
            }
        }
    }

    Rectangle {
        anchors.fill: parent
        radius: root.radius
        color: "transparent"
        border.width: 1
        border.color: root.accent ? AppTheme.at(AppTheme.primary, 0.35) : AppTheme.at("white", 0.1)
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import Orvex
import Orvex.Kit

// The server groups a device's configuration could use; choosing one only announces it.
Column {
    id: root
    property int slot: 1
    signal chosen(string name)

    spacing: 0

    AppText {
        width: root.width
        text: Tr.t("devices.configBody")
        color: AppTheme.muted
        font.family: AppTheme.fontFamily
        font.pixelSize: AppTheme.textSm
        lineHeight: 1.3
        wrapMode: Text.Wrap
    }
    Item { width: 1; height: 12 }
    Repeater {
        model: ServerGroups.entries
        delegate: Item {
            id: row
            required property var modelData
            required property int index
            objectName: "deviceConfigRow_" + modelData.tag
            width: root.width
            height: line.height + Math.max(texts.implicitHeight, 40) + 20

            Hairline {
                id: line
                visible: row.index > 0
                width: parent.width
                leftInset: 0
                rightInset: 0
            }
            AppText {
                id: badge
                objectName: "deviceConfigBadge_" + row.modelData.tag
                anchors.verticalCenter: texts.verticalCenter
                width: 32
                text: row.modelData.badge
                Accessible.ignored: true
                // A glyph without colour of its own takes this one; Text's default is black.
                color: AppTheme.textColor
                font.pixelSize: AppTheme.text6xl
                horizontalAlignment: Text.AlignHCenter
            }
            Column {
                id: texts
                anchors.left: badge.right
                anchors.leftMargin: AppTheme.spaceMd
                anchors.right: chevron.left
                anchors.rightMargin: AppTheme.spaceSm
                y: line.height + 10
                spacing: AppTheme.space2xs
                AppText {
                    width: parent.width
                    text: row.modelData.name
                    color: AppTheme.textColor
                    font.family: AppTheme.fontFamily
                    font.pixelSize: AppTheme.textLg
                    font.weight: Font.DemiBold
                    elide: Text.ElideRight
                }
                AppText {
                    width: parent.width
                    text: row.modelData.description
                    color: AppTheme.muted
                    font.family: AppTheme.fontFamily
                    font.pixelSize: AppTheme.textXs
                    wrapMode: Text.Wrap
                }
            }
            Icon {
                id: chevron
                anchors.right: parent.right
                anchors.verticalCenter: texts.verticalCenter
                name: "chevron_right"
                size: 20
                color: AppTheme.at("white", 0.38)
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: {
                    Haptics.selectionClick()
                    root.chosen(row.modelData.name)
                }
            }
            FocusTarget {
                objectName: row.objectName !== "" ? row.objectName + "Focus" : ""
                name: row.modelData.name
                description: row.modelData.description
                radius: AppTheme.radiusLg
                onActivated: {
                    Haptics.selectionClick()
                    root.chosen(row.modelData.name)
                }
            }
        }
    }
}

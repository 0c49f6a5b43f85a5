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
        model: ServerGroupsModel {}
        delegate: Item {
            id: row
            required property int index
            required property string tag
            required property string name
            required property string description
            required property string badge
            objectName: "deviceConfigRow_" + tag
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
                objectName: "deviceConfigBadge_" + row.tag
                anchors.verticalCenter: texts.verticalCenter
                width: 32
                text: row.badge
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
                    text: row.name
                    color: AppTheme.textColor
                    font.family: AppTheme.fontFamily
                    font.pixelSize: AppTheme.textLg
                    font.weight: Font.DemiBold
                    elide: Text.ElideRight
                }
                AppText {
                    width: parent.width
                    text: row.description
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
                    root.chosen(row.name)
                }
            }
            FocusTarget {
                objectName: row.objectName !== "" ? row.objectName + "Focus" : ""
                name: row.name
                description: row.description
                radius: AppTheme.radiusLg
                onActivated: {
                    Haptics.selectionClick()
                    root.chosen(row.name)
                }
            }
        }
    }
}

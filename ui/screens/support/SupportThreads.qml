pragma ComponentBehavior: Bound
import QtQuick
import Orvex
import Orvex.Kit

// The user's earlier tickets with the team's replies. `threads` is null until the first list
// arrives (and after a load that failed): the panel is absent then.
GlassCard {
    id: root
    property var threads: null

    visible: threads !== null
    padding: AppTheme.spaceXl
    radius: AppTheme.cardRadius

    AppText {
        text: Tr.t("support.myTickets")
        color: AppTheme.textColor
        font.family: AppTheme.displayFamily
        font.pixelSize: AppTheme.text5xl
        font.weight: Font.Bold
        bottomPadding: AppTheme.spaceSm
    }
    AppText {
        objectName: "supportNoTickets"
        visible: root.threads !== null && root.threads.length === 0
        text: Tr.t("support.noTickets")
        color: AppTheme.at("white", 0.45)
        font: AppTheme.bodyMedium
        wrapMode: Text.Wrap
    }
    Column {
        spacing: 0
        Repeater {
            model: root.threads || []
            Column {
                id: tile
                required property var modelData
                required property int index
                objectName: "supportThread_" + modelData.code
                width: parent.width
                spacing: AppTheme.space2xs
                bottomPadding: AppTheme.spaceMd
                topPadding: index > 0 ? 12 : 4

                Hairline {
                    visible: tile.index > 0
                    width: tile.width
                    leftInset: 0
                    rightInset: 0
                }
                Item {
                    width: tile.width
                    height: Math.max(subject.implicitHeight, code.implicitHeight)
                    AppText {
                        id: subject
                        anchors.left: parent.left
                        anchors.right: code.left
                        anchors.rightMargin: AppTheme.spaceCompact
                        text: tile.modelData.subject
                        color: AppTheme.textColor
                        font: AppTheme.titleMedium
                        elide: Text.ElideRight
                    }
                    AppText {
                        id: code
                        objectName: "supportThreadCode"
                        anchors.right: parent.right
                        text: "#" + tile.modelData.code
                        color: AppTheme.at("white", 0.4)
                        font: AppTheme.bodySmall
                    }
                }
                ChatBubble {
                    width: tile.width
                    mine: true
                    text: tile.modelData.message
                }
                Repeater {
                    model: tile.modelData.replies
                    ChatBubble {
                        required property string modelData
                        width: tile.width
                        mine: false
                        text: modelData
                    }
                }
            }
        }
    }
}

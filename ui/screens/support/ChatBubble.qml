import QtQuick
import Orvex.Kit

// One message of a ticket: the user's at the right in white, the team's at the left in red.
Item {
    id: root
    property string text: ""
    property bool mine: true
    readonly property color teamRed: AppTheme.brightRed

    implicitHeight: box.height + 6

    Rectangle {
        id: box
        y: 6
        x: root.mine ? root.width - width : 0
        width: Math.min(280, Math.max(caption.implicitWidth, Math.min(body.implicitWidth, 280 - 24)) + 24)
        height: column.implicitHeight + 20
        radius: AppTheme.radiusLg
        color: root.mine ? AppTheme.at("white", 0.08) : AppTheme.at(root.teamRed, 0.14)

        Column {
            id: column
            x: 12
            y: 10
            width: box.width - 24
            spacing: AppTheme.spaceTight
            AppText {
                id: caption
                text: root.mine ? Tr.t("support.you") : Tr.t("support.team")
                color: root.mine ? AppTheme.at("white", 0.5) : root.teamRed
                font.family: AppTheme.fontFamily
                font.pixelSize: AppTheme.textMicro
                font.weight: Font.Bold
                font.letterSpacing: 0.5
            }
            AppText {
                id: body
                objectName: root.mine ? "supportBubbleMine" : "supportBubbleTeam"
                width: column.width
                text: root.text
                color: AppTheme.textColor
                font.family: AppTheme.fontFamily
                font.pixelSize: AppTheme.textSm
                lineHeight: 1.4
                wrapMode: Text.Wrap
            }
        }
    }
}

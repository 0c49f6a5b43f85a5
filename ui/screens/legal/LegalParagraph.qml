import QtQuick
import Orvex.Kit

// Running text, or a list item when the paragraph begins with "• ": the bullet stands apart and
// wrapped lines stay under the text, not under the bullet.
Item {
    id: root
    property string text: ""
    readonly property bool bullet: text.startsWith("• ")

    implicitHeight: (bullet ? itemText.implicitHeight + 7 : plain.implicitHeight + 10)

    AppText {
        id: plain
        visible: !root.bullet
        width: root.width
        text: root.bullet ? "" : root.text
        color: AppTheme.at("white", 0.7)
        font.family: AppTheme.fontFamily
        font.pointSize: AppTheme.px(AppTheme.textReading)
        lineHeight: 1.55
        wrapMode: Text.Wrap
    }
    AppText {
        id: dot
        visible: root.bullet
        text: "•"
        color: AppTheme.primary
        font.family: AppTheme.fontFamily
        font.pointSize: AppTheme.px(AppTheme.textReading)
        lineHeight: 1.55
    }
    AppText {
        id: itemText
        visible: root.bullet
        x: dot.implicitWidth + 9
        width: root.width - x
        text: root.bullet ? root.text.substring(2) : ""
        color: AppTheme.at("white", 0.7)
        font.family: AppTheme.fontFamily
        font.pointSize: AppTheme.px(AppTheme.textReading)
        lineHeight: 1.55
        wrapMode: Text.Wrap
    }
}

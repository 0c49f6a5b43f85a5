import QtQuick
import Orvex.Kit

// A row that only states something: icon tile, title, and a dim value at the right. Not
// tappable.
Item {
    id: root
    property string icon: ""
    property string title: ""
    property string value: ""

    implicitHeight: 56

    IconTile {
        id: tile
        x: 16
        anchors.verticalCenter: parent.verticalCenter
        icon: root.icon
        color: AppTheme.primary
    }
    AppText {
        id: titleText
        anchors.left: tile.right
        anchors.leftMargin: AppTheme.spaceMd
        anchors.verticalCenter: parent.verticalCenter
        width: Math.min(implicitWidth, root.width - x - valueText.width - 28)
        text: root.title
        color: AppTheme.textColor
        font.family: AppTheme.fontFamily
        font.pixelSize: AppTheme.textXl
        font.weight: Font.Medium
        font.letterSpacing: -0.2
        elide: Text.ElideRight
    }
    AppText {
        id: valueText
        objectName: "staticRowValue"
        anchors.right: parent.right
        anchors.rightMargin: AppTheme.spaceXl
        anchors.verticalCenter: parent.verticalCenter
        width: Math.min(implicitWidth, root.width * 0.55)
        text: root.value
        color: AppTheme.at("white", 0.38)
        font.family: AppTheme.fontFamily
        font.pixelSize: AppTheme.textMd
        elide: Text.ElideRight
        horizontalAlignment: Text.AlignRight
    }
}

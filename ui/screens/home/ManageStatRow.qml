import QtQuick
import Orvex.Kit

Item {
    id: statRow
    property string icon: ""
    property string label: ""
    property string value: ""
    height: Math.max(valueText.implicitHeight, 16) + 24
    Icon {
        id: statIcon
        x: 14
        anchors.verticalCenter: parent.verticalCenter
        name: statRow.icon
        size: 16
        color: AppTheme.at("white", 0.45)
    }
    AppText {
        anchors.left: statIcon.right
        anchors.leftMargin: AppTheme.spaceCompact
        anchors.right: valueText.left
        anchors.rightMargin: AppTheme.spaceSm
        anchors.verticalCenter: parent.verticalCenter
        text: statRow.label
        elide: Text.ElideRight
        color: AppTheme.at("white", 0.55)
        font.family: AppTheme.fontFamily
        font.pixelSize: AppTheme.textTiny
        font.weight: Font.DemiBold
        font.letterSpacing: 1.2
    }
    AppText {
        id: valueText
        anchors.right: parent.right
        anchors.rightMargin: AppTheme.spaceLg
        anchors.verticalCenter: parent.verticalCenter
        text: statRow.value
        color: "white"
        font.family: AppTheme.fontFamily
        font.pixelSize: AppTheme.textLg
        font.weight: Font.Bold
    }
}

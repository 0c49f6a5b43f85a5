import QtQuick
import Orvex.Kit

Item {
    id: pill
    property string text: ""
    property color dotColor: AppTheme.success
    implicitWidth: pillRow.implicitWidth + 20
    implicitHeight: pillRow.implicitHeight + 10
    width: implicitWidth
    height: implicitHeight
    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: AppTheme.at("white", 0.04)
        border.width: 1
        border.color: AppTheme.at("white", 0.1)
    }
    Row {
        id: pillRow
        anchors.centerIn: parent
        spacing: AppTheme.spaceNarrow
        Item {
            width: 6
            height: 6
            anchors.verticalCenter: parent.verticalCenter
            BoxShadow {
                anchors.centerIn: parent
                width: 6
                height: 6
                radius: AppTheme.radiusXs
                color: pill.dotColor
                blur: 8
            }
            Rectangle {
                anchors.fill: parent
                radius: AppTheme.radiusXs
                color: pill.dotColor
            }
        }
        AppText {
            text: pill.text
            color: AppTheme.at("white", 0.7)
            font.family: AppTheme.fontFamily
            font.pointSize: AppTheme.px(AppTheme.textPill)
            font.weight: Font.DemiBold
            font.letterSpacing: 1.6
        }
    }
}

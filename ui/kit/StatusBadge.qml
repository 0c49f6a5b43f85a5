import QtQuick
import Orvex.Kit

// A status pill: a glowing dot and a short text. `status` is "active" (green dot) or "inactive".
Item {
    id: root
    property string text: ""
    property string status: "inactive"
    readonly property color dotColor: status === "active" ? AppTheme.success : AppTheme.primary

    implicitWidth: row.implicitWidth + 20
    implicitHeight: row.implicitHeight + 10

    BoxShadow {
        anchors.centerIn: pill
        width: pill.width
        height: pill.height
        radius: pill.radius
        color: AppTheme.at(AppTheme.primary, 0.16)
        blur: 10
    }
    Rectangle {
        id: pill
        anchors.fill: parent
        radius: height / 2
        color: AppTheme.at(AppTheme.primary, 0.08)
        border.width: 1
        border.color: AppTheme.at(AppTheme.primary, 0.18)
    }
    Row {
        id: row
        anchors.centerIn: parent
        spacing: AppTheme.spaceNarrow
        Item {
            width: 8
            height: 8
            anchors.verticalCenter: parent.verticalCenter
            BoxShadow {
                anchors.centerIn: parent
                width: 8
                height: 8
                radius: AppTheme.radiusSm
                color: AppTheme.at(root.dotColor, 0.6)
                blur: 6
            }
            Rectangle {
                anchors.fill: parent
                radius: AppTheme.radiusSm
                color: root.dotColor
            }
        }
        AppText {
            anchors.verticalCenter: parent.verticalCenter
            text: root.text
            color: AppTheme.textColor
            font.family: AppTheme.fontFamily
            font.pixelSize: AppTheme.textTiny
            font.weight: Font.Bold
            font.letterSpacing: 0.8
        }
    }
}

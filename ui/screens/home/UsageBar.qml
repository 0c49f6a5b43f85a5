import QtQuick
import Orvex
import Orvex.Kit

Column {
    id: usageBar
    property string text: ""  // "30 / 100 GB"
    property string percentText: ""  // "30%"
    // 0 … 1, the filled part of the bar.
    property real fraction: 0
    Item {
        width: usageBar.width
        height: usageText.implicitHeight
        Icon {
            id: usageIcon
            anchors.verticalCenter: parent.verticalCenter
            name: "bar_chart"
            size: 12
            color: AppTheme.at("white", 0.45)
        }
        AppText {
            id: usageText
            objectName: "homeUsageText"
            anchors.left: usageIcon.right
            anchors.leftMargin: AppTheme.spaceSnug
            text: usageBar.text
            color: AppTheme.at("white", 0.65)
            font.family: AppTheme.fontFamily
            font.pointSize: AppTheme.px(AppTheme.textMeter)
        }
        AppText {
            objectName: "homeUsagePercent"
            anchors.right: parent.right
            text: usageBar.percentText
            color: AppTheme.at("white", 0.45)
            font.family: AppTheme.fontFamily
            font.pointSize: AppTheme.px(AppTheme.textMeter)
        }
    }
    Item { width: 1; height: 5 }
    Rectangle {
        width: usageBar.width
        height: 4
        radius: AppTheme.radiusXs
        color: AppTheme.at("white", 0.08)
        Rectangle {
            objectName: "homeUsageFill"
            height: parent.height
            width: parent.width * usageBar.fraction
            radius: AppTheme.radiusXs
            visible: width > 0
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: AppTheme.at(AppTheme.brightRed, 0.85) }
                GradientStop { position: 1; color: AppTheme.primary }
            }
        }
    }
}

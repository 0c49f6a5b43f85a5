import QtQuick
import Orvex.Kit

// A figure over its caption on a small rounded tile.
Rectangle {
    id: root
    property string value: ""
    property string caption: ""

    implicitHeight: column.implicitHeight + 28
    radius: AppTheme.radiusXl
    color: AppTheme.at("white", 0.04)
    border.width: 1
    border.color: AppTheme.at("white", 0.08)

    Column {
        id: column
        x: 14
        y: 14
        width: root.width - 28
        spacing: AppTheme.spaceXs
        AppText {
            width: parent.width
            text: root.value
            color: AppTheme.textColor
            font.family: AppTheme.displayFamily
            font.pixelSize: AppTheme.text8xl
            font.weight: Font.Bold
            elide: Text.ElideRight
        }
        Caption {
            width: parent.width
            text: root.caption
            maximumLineCount: 1
        }
    }
}

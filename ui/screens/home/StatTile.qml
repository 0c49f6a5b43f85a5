import QtQuick
import Orvex.Kit

Item {
    id: tile
    property string icon: ""
    property string value: ""
    property string label: ""
    implicitHeight: tileColumn.implicitHeight + 24
    Rectangle {
        anchors.fill: parent
        radius: AppTheme.radiusXl
        color: AppTheme.at("white", 0.03)
        border.width: 1
        border.color: AppTheme.at("white", 0.1)
    }
    Column {
        id: tileColumn
        x: 12
        y: 12
        width: parent.width - 24
        Icon {
            name: tile.icon
            size: 16
            color: AppTheme.at("white", 0.45)
        }
        Item { width: 1; height: 8 }
        AppText {
            width: parent.width
            height: 18
            text: tile.value
            color: "white"
            font.family: AppTheme.fontFamily
            font.pixelSize: AppTheme.textMd
            font.weight: Font.DemiBold
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 8
            verticalAlignment: Text.AlignVCenter
        }
        Item { width: 1; height: 2 }
        AppText {
            width: parent.width
            text: tile.label
            color: AppTheme.at("white", 0.4)
            font.family: AppTheme.fontFamily
            font.pointSize: AppTheme.px(AppTheme.textTab)
            font.letterSpacing: 1.49
            // Every word of the label shows: it is drawn smaller rather than cut, down to a floor.
            fontSizeMode: Text.HorizontalFit
            minimumPointSize: AppTheme.px(7)
            elide: Text.ElideRight
        }
    }
}

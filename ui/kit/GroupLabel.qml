import QtQuick
import Orvex.Kit

// The small spaced caption above a group of settings or profile rows.
Item {
    id: root
    property string text: ""

    implicitWidth: label.implicitWidth + 32
    implicitHeight: label.implicitHeight + 24

    AppText {
        id: label
        x: 16
        y: 18
        width: root.width - 32
        text: root.text
        color: AppTheme.muted
        font.family: AppTheme.fontFamily
        font.pixelSize: AppTheme.textSm
        font.letterSpacing: 1.04
        elide: Text.ElideRight
    }
}

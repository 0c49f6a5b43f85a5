import QtQuick
import Orvex

// The small spaced caption over a figure or a field.
AppText {
    color: AppTheme.at("white", 0.5)
    font.family: AppTheme.fontFamily
    font.pixelSize: 11
    font.weight: Font.DemiBold
    font.letterSpacing: 1.2
    elide: Text.ElideRight
}

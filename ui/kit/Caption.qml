import QtQuick
import Orvex.Kit

// The small spaced caption over a figure or a field.
AppText {
    color: AppTheme.at("white", 0.5)
    font.family: AppTheme.fontFamily
    font.pixelSize: AppTheme.textTiny
    font.weight: Font.DemiBold
    font.letterSpacing: 1.2
    // A caption too long for its place is drawn smaller, down to a floor, before it loses its end
    // (a slot's number, the last word).
    fontSizeMode: Text.HorizontalFit
    minimumPixelSize: 8
    elide: Text.ElideRight
}

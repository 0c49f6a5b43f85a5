import QtQuick
import Orvex.Kit

// A Material Icons glyph by its ligature name ("home", "settings", "power_settings_new").
AppText {
    property string name
    property real size: 24
    Accessible.ignored: true
    text: name
    font.family: AppTheme.iconFamily
    font.pointSize: size * 0.75
    color: AppTheme.textColor
    renderType: Text.QtRendering
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    width: size
    height: size
}

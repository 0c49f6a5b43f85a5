import QtQuick
import Orvex
import Orvex.Kit

// "42 ms" in the display face. Qt 6.4 cannot ask a font for tabular figures (font.features
// arrived in 6.6), so the digits keep the face's own widths.
AppText {
    property int latency: 0
    property bool coloured: true
    // In pixels; fractional sizes are drawn exactly through the point size.
    property real size: 11
    text: ServerLogic.latencyText(latency)
    color: coloured ? ServerLogic.latencyColor(latency) : AppTheme.muted
    font.family: AppTheme.displayFamily
    font.weight: Font.DemiBold
    font.pointSize: AppTheme.px(size)
}

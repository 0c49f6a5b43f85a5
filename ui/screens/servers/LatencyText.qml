import QtQuick
import Orvex

// "42 ms" in the display face with tabular figures.
Text {
    property int latency: 0
    property bool coloured: true
    text: ServerLogic.latencyText(latency)
    color: coloured ? ServerLogic.latencyColor(latency) : AppTheme.muted
    font.family: AppTheme.displayFamily
    font.weight: Font.DemiBold
    font.pixelSize: 11
}

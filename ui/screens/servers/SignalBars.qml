pragma ComponentBehavior: Bound
import QtQuick
import Orvex
import Orvex.Kit

// Four bottom-aligned latency bars; the lit ones are red with a soft glow. With `pulse` at 0 … 1
// (PulsingSignalBars) a brightness wave runs through the lit bars.
Item {
    id: root
    property int latency: -1
    // Negative: steady bars.
    property real pulse: -1
    readonly property int lit: ServerLogic.litBars(latency)

    implicitWidth: 4 * 3.5 + 3 * 2
    implicitHeight: 16

    Row {
        anchors.bottom: parent.bottom
        height: 16
        spacing: AppTheme.space2xs
        Repeater {
            model: 4
            Item {
                id: bar
                required property int index
                readonly property int number: index + 1
                readonly property bool isLit: number <= root.lit
                readonly property real strength: !isLit ? 0
                    : root.pulse < 0 ? 1 : ServerLogic.pulsingBarOpacity(root.pulse, number, root.latency)
                width: 3.5
                height: 3 * number + 4
                y: 16 - height
                // Red at 0.5 with a blur of 4, at the bar's own strength; the pulse moves only its
                // opacity, which costs no new shadow.
                BoxShadow {
                    visible: bar.isLit
                    anchors.centerIn: parent
                    width: parent.width
                    height: parent.height
                    radius: AppTheme.radiusBar
                    color: AppTheme.at(AppTheme.primary, 0.5)
                    blur: 4
                    opacity: bar.strength
                }
                Rectangle {
                    anchors.fill: parent
                    radius: AppTheme.radiusBar
                    color: bar.isLit ? AppTheme.at(AppTheme.primary, bar.strength) : AppTheme.at("white", 0.14)
                }
            }
        }
    }
}

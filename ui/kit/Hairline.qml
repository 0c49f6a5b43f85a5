import QtQuick
import Orvex.Kit

// A divider between rows on glass. Never thinner than one device pixel: half a pixel at 1x
// is not drawn at all.
Item {
    id: root
    property real leftInset: 14
    property real rightInset: 14
    property real thickness: 1
    property color lineColor: AppTheme.at("white", 0.07)
    readonly property real drawnThickness: Math.max(thickness, 1 / Math.max(1, Screen.devicePixelRatio))
    implicitHeight: drawnThickness
    height: drawnThickness
    Rectangle {
        x: root.leftInset
        width: Math.max(0, root.width - root.leftInset - root.rightInset)
        height: root.drawnThickness
        color: root.lineColor
    }
}

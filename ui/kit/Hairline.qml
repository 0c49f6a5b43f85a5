import QtQuick
import Orvex

// A divider between rows on glass.
Item {
    id: root
    property real leftInset: 14
    property real rightInset: 14
    property real thickness: 1
    property color lineColor: AppTheme.at("white", 0.07)
    implicitHeight: thickness
    height: thickness
    Rectangle {
        x: root.leftInset
        width: Math.max(0, root.width - root.leftInset - root.rightInset)
        height: root.thickness
        color: root.lineColor
    }
}

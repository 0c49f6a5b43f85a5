import QtQuick
import Orvex.Kit

// The icon square of rows: the colour at 0.12 with the icon in the colour.
Item {
    id: root
    property string icon: ""
    property color color: AppTheme.primary
    property real size: 28
    property real iconSize: 16
    width: size
    height: size
    implicitWidth: size
    implicitHeight: size
    Rectangle {
        anchors.fill: parent
        radius: 0.3 * root.size
        color: AppTheme.at(root.color, 0.12)
    }
    Icon {
        anchors.centerIn: parent
        name: root.icon
        size: root.iconSize
        color: root.color
    }
}

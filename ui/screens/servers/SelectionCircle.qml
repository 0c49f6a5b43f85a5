import QtQuick
import Orvex.Kit

// A red check mark with a red glow when selected, an empty faint circle otherwise; cross-fades.
Item {
    id: root
    property bool selected: false
    property real size: 20
    property int fadeDuration: 200
    implicitWidth: size
    implicitHeight: size

    BoxShadow {
        anchors.centerIn: parent
        width: root.size
        height: root.size
        radius: root.size / 2
        color: AppTheme.at(AppTheme.primary, 0.4)
        blur: 8
        opacity: root.selected ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: root.fadeDuration } }
    }
    Icon {
        anchors.centerIn: parent
        name: "check_circle"
        size: root.size
        color: AppTheme.primary
        opacity: root.selected ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: root.fadeDuration } }
    }
    Icon {
        anchors.centerIn: parent
        name: "radio_button_unchecked"
        size: root.size
        color: AppTheme.at("white", 0.24)
        opacity: root.selected ? 0 : 1
        Behavior on opacity { NumberAnimation { duration: root.fadeDuration } }
    }
}

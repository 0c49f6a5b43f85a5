import QtQuick
import Orvex.Kit

// The app bar's back arrow, in warm white.
Item {
    id: root
    signal clicked()
    implicitWidth: 48
    implicitHeight: 48
    Icon {
        anchors.centerIn: parent
        name: "arrow_back"
        size: 24
        color: AppTheme.textColor
        opacity: area.pressed ? 0.6 : 1
    }
    MouseArea {
        id: area
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: root.clicked()
    }
    FocusTarget {
        objectName: "backButtonFocus"
        name: Tr.t("a11y.back")
        radius: height / 2
        onActivated: root.clicked()
    }
}

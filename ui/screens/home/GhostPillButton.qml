import QtQuick
import Orvex
import Orvex.Kit

// The pill-shaped secondary button of the manage sheet: glass pill, centred label, touch ink,
// shrinks while held and springs back with a slight overshoot. A tap gives a light haptic tap,
// then runs `action`.
Item {
    id: root
    property var action: null
    property string text: ""
    readonly property bool pressed: ink.held
    signal tapped()

    implicitHeight: 44
    implicitWidth: label.implicitWidth + 40

    scale: pressed ? 0.96 : 1
    Behavior on scale {
        NumberAnimation {
            duration: root.pressed ? AppTheme.pressDuration : AppTheme.releaseDuration
            easing.type: Easing.BezierSpline
            easing.bezierCurve: root.pressed ? AppTheme.easeOut : AppTheme.easeOutBack
        }
    }

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: AppTheme.at("white", 0.04)
        border.width: 1
        border.color: AppTheme.at("white", 0.15)
    }
    InkRipple {
        id: ink
        anchors.fill: parent
        radius: height / 2
    }
    AppText {
        id: label
        anchors.centerIn: parent
        width: Math.min(implicitWidth, root.width - 40)
        text: root.text
        Accessible.ignored: true
        color: AppTheme.at("white", 0.85)
        font.family: AppTheme.fontFamily
        font.pixelSize: AppTheme.textSm
        font.weight: Font.Medium
        font.letterSpacing: -0.13
        fontSizeMode: Text.HorizontalFit
        minimumPixelSize: 8
        horizontalAlignment: Text.AlignHCenter
        elide: Text.ElideNone
    }
    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onPressed: (mouse) => ink.press(mouse.x, mouse.y)
        onReleased: ink.release()
        onCanceled: ink.release()
        onClicked: root.activate()
    }
    FocusTarget {
        objectName: root.objectName !== "" ? root.objectName + "Focus" : ""
        name: root.text
        radius: height / 2
        onActivated: root.activate()
    }

    function activate() {
        Haptics.lightImpact()
        root.tapped()
        const action = root.action
        if (typeof action === "function") action()
    }
}

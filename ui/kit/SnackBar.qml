import QtQuick
import Orvex.Kit

// A message at the bottom of its parent, 4 s each; a tap hides it. The text is plain.
Rectangle {
    id: snackBar
    property string message: ""
    property bool shown: false
    // The text item, for tests that read what is shown.
    readonly property alias label: snackText
    function show(text) {
        message = text
        shown = true
        hideTimer.restart()
    }
    function hide() {
        shown = false
        hideTimer.stop()
    }
    anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
    width: parent ? Math.min(parent.width - 32, 480) : 480
    height: snackText.implicitHeight + 28
    y: parent ? (shown ? parent.height - height - 24 : parent.height + 8) : 0
    z: 100
    opacity: shown ? 1 : 0
    visible: opacity > 0
    radius: AppTheme.buttonRadius
    color: AppTheme.snackBar
    border.width: 1
    border.color: AppTheme.at(AppTheme.primary, 0.3)
    // Read out when it appears.
    Accessible.role: Accessible.AlertMessage
    Accessible.name: message
    Behavior on y { NumberAnimation { duration: 220; easing.type: Easing.OutCubic } }
    Behavior on opacity { NumberAnimation { duration: 180 } }
    AppText {
        id: snackText
        objectName: snackBar.objectName !== "" ? snackBar.objectName + "Text" : ""
        anchors.verticalCenter: parent.verticalCenter
        x: 16
        width: parent.width - 32
        text: snackBar.message
        Accessible.ignored: true
        wrapMode: Text.WordWrap
        color: AppTheme.textColor
        font.family: AppTheme.fontFamily
        font.pixelSize: AppTheme.textMd
    }
    MouseArea {
        anchors.fill: parent
        enabled: snackBar.shown
        onClicked: snackBar.hide()
    }
    Timer {
        id: hideTimer
        interval: 4000
        onTriggered: snackBar.shown = false
    }
}

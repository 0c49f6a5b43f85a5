pragma ComponentBehavior: Bound

import QtQuick
import Orvex

// sing-box's last output lines as the client keeps them, read-only, with a copy action. The
// lines come from outside the client, so each is plain kit text.
Item {
    id: root

    readonly property var lines: VpnService.engineLog
    // What the view shows and what a copy puts on the clipboard: the same text.
    readonly property string logText: lines.join("\n")

    function copyLog() {
        Clipboard.setText(root.logText)
        snackBar.show(Tr.t("common.copied"))
    }

    CosmicSmallAppBar {
        id: appBar
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        title: Tr.t("enginelog.title")
    }

    GlassCard {
        id: card
        anchors.top: appBar.bottom
        anchors.topMargin: 8
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: copyButton.top
        anchors.margins: 16
        padding: 16
        radius: 20

        Flickable {
            id: scroller
            objectName: "engineLogScroller"
            height: card.height - 2 * card.padding
            clip: true
            contentWidth: width
            contentHeight: column.implicitHeight
            boundsBehavior: Flickable.StopAtBounds
            // The newest line is at the bottom: follow it as lines arrive.
            onContentHeightChanged: contentY = Math.max(0, contentHeight - height)

            Column {
                id: column
                width: scroller.width
                spacing: 2

                AppText {
                    objectName: "engineLogEmpty"
                    visible: root.lines.length === 0
                    width: column.width
                    text: Tr.t("enginelog.empty")
                    wrapMode: Text.WordWrap
                    color: AppTheme.at(AppTheme.textColor, 0.6)
                    font: AppTheme.bodyMedium
                }
                Repeater {
                    model: root.lines
                    AppText {
                        required property string modelData
                        objectName: "engineLogLine"
                        width: column.width
                        text: modelData
                        wrapMode: Text.WrapAnywhere
                        color: AppTheme.textColor
                        font: AppTheme.bodySmall
                    }
                }
            }
        }
    }

    AnimatedButton {
        id: copyButton
        objectName: "engineLogCopy"
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottomMargin: 24
        width: 200
        height: 48
        variant: "secondary"
        icon: "content_copy"
        text: Tr.t("common.copy")
        action: root.lines.length > 0 ? root.copyLog : null
    }

    Rectangle {
        id: snackBar
        objectName: "engineLogSnackBar"
        property string message: ""
        property bool shown: false
        function show(text) {
            message = text
            shown = true
            hideTimer.restart()
        }
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(parent.width - 32, 480)
        height: snackText.implicitHeight + 28
        y: shown ? parent.height - height - 24 : parent.height + 8
        opacity: shown ? 1 : 0
        radius: 14
        color: AppTheme.snackBar
        border.width: 1
        border.color: AppTheme.at(AppTheme.primary, 0.3)
        Behavior on y { NumberAnimation { duration: 220; easing.type: Easing.OutCubic } }
        Behavior on opacity { NumberAnimation { duration: 180 } }
        AppText {
            id: snackText
            objectName: "engineLogSnackBarText"
            anchors.verticalCenter: parent.verticalCenter
            x: 16
            width: parent.width - 32
            text: snackBar.message
            wrapMode: Text.WordWrap
            color: AppTheme.textColor
            font.family: AppTheme.fontFamily
            font.pixelSize: 14
        }
        MouseArea {
            anchors.fill: parent
            onClicked: snackBar.shown = false
        }
        Timer {
            id: hideTimer
            interval: 4000
            onTriggered: snackBar.shown = false
        }
    }
}

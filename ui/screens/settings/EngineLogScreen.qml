pragma ComponentBehavior: Bound

import QtQuick
import Orvex
import Orvex.Kit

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

    Connections {
        target: EngineLogFile
        function onSaved(path) { snackBar.show(Tr.t("enginelog.saved", [path])) }
        function onFailed(reason) { snackBar.show(Tr.t("enginelog.saveFailed", [reason])) }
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
        anchors.topMargin: AppTheme.spaceSm
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: buttons.top
        anchors.margins: AppTheme.spaceXl
        padding: AppTheme.spaceXl
        radius: AppTheme.radius2xl

        // The card's body stacks its children: the scroll keys share one frame with the view.
        Item {
            height: card.height - 2 * card.padding

            Flickable {
                id: scroller
                objectName: "engineLogScroller"
                anchors.fill: parent
                clip: true
                contentWidth: width
                contentHeight: column.implicitHeight
                boundsBehavior: Flickable.StopAtBounds
                // The newest line is at the bottom: follow it as lines arrive.
                onContentHeightChanged: contentY = Math.max(0, contentHeight - height)

                Column {
                    id: column
                    width: scroller.width
                    spacing: AppTheme.space2xs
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
            ScrollKeys {
                objectName: "engineLogScrollKeys"
                view: scroller
                name: Tr.t("enginelog.title")
                radius: AppTheme.radiusMd
            }
        }
    }

    Row {
        id: buttons
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottomMargin: AppTheme.space3xl
        spacing: AppTheme.spaceMd
        readonly property real buttonWidth: Math.min(200, (root.width - 32 - spacing) / 2)

        AnimatedButton {
            id: copyButton
            objectName: "engineLogCopy"
            width: buttons.buttonWidth
            height: 48
            variant: "secondary"
            icon: "content_copy"
            text: Tr.t("common.copy")
            action: root.lines.length > 0 ? root.copyLog : null
        }
        // The client's own lines go into the file too, so it is offered even before the engine ran.
        AnimatedButton {
            objectName: "engineLogSave"
            width: buttons.buttonWidth
            height: 48
            variant: "secondary"
            icon: "save_alt"
            text: Tr.t("enginelog.save")
            action: function() { EngineLogFile.chooseAndSave(Tr.t("enginelog.saveTitle")) }
        }
    }

    SnackBar {
        id: snackBar
        objectName: "engineLogSnackBar"
    }
}

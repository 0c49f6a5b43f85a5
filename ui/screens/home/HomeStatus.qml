import QtQuick
import Orvex
import Orvex.Kit

// The connection state, the session time and what the kill switch does.
Column {
    id: statusColumn
    property int vpnState: 0
    property bool switching: false
    property bool connected: false
    property bool killSwitchBlocking: false
    property bool killSwitchUnenforced: false
    property string killSwitchNoteKey: ""
    property bool busy: false
    CrossFadeText {
        id: statusLabel
        width: parent.width
        height: 18
        readonly property var label: HomeLogic.statusLabel(statusColumn.vpnState, statusColumn.switching,
                                                           VpnService.switchingTo, VpnService.isReconnecting)
        currentName: "homeStatusLabel"
        text: Tr.t(label.key, label.args)
        color: label.color
        pixelSize: AppTheme.textXs
        weight: Font.DemiBold
        letterSpacing: 1.6
    }
    Item {
        width: parent.width
        height: timerText.opacity > 0 ? 4 + timerText.implicitHeight : 0
        AppText {
            id: timerText
            objectName: "homeSessionTimer"
            y: 4
            width: parent.width
            visible: opacity > 0
            opacity: statusColumn.connected ? 1 : 0
            Behavior on opacity {
                NumberAnimation { duration: 250; easing.type: Easing.BezierSpline; easing.bezierCurve: [0.16, 1, 0.3, 1, 1, 1] }
            }
            text: HomeLogic.sessionTime(VpnService.elapsedSeconds)
            horizontalAlignment: Text.AlignHCenter
            color: AppTheme.at("white", 0.55)
            font.family: AppTheme.displayFamily
            font.pixelSize: AppTheme.textSm
            font.weight: Font.DemiBold
            font.letterSpacing: 1.2
        }
    }
    // What the kill switch really does: a block that holds the traffic while no
    // tunnel runs, or an option the system does not enforce. Never a claim beyond that.
    Column {
        id: killSwitchLine
        objectName: "homeKillSwitch"
        readonly property bool blocking: statusColumn.killSwitchBlocking
        readonly property bool unenforced: statusColumn.killSwitchUnenforced
        width: parent.width
        // A note without a lack of enforcement: a refused update while the earlier block holds.
        visible: blocking || unenforced || statusColumn.killSwitchNoteKey !== ""
        topPadding: AppTheme.spaceSm
        spacing: AppTheme.spaceSm
        AppText {
            objectName: "homeKillSwitchText"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: killSwitchLine.blocking
                ? Tr.t("killswitch.blocked")
                : Tr.t("profile.killSwitch") + " · " + Tr.t(statusColumn.killSwitchNoteKey)
            color: killSwitchLine.blocking ? AppTheme.primary : AppTheme.at("white", 0.55)
            font.pixelSize: AppTheme.textXs
            font.weight: Font.DemiBold
        }
        AnimatedButton {
            variant: "ghost"
            objectName: "homeKillSwitchUnblock"
            visible: killSwitchLine.blocking && !statusColumn.busy
            anchors.horizontalCenter: parent.horizontalCenter
            height: 36
            text: Tr.t("killswitch.unblock")
            action: function() { KillSwitch.release() }
        }
    }
}

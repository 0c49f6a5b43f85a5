import QtQuick
import Orvex.Kit

// The outcome of the last activation or top-up, in the user's language.
GlassCard {
    id: root
    // SubscriptionService.pendingNotice: {key, args, isError}
    property var notice: null
    readonly property bool isError: !!notice && notice.isError
    readonly property color tone: isError ? AppTheme.softRed : AppTheme.success

    accent: isError
    padding: AppTheme.spaceXl
    Item {
        implicitHeight: Math.max(mark.height, message.implicitHeight)
        Rectangle {
            id: mark
            width: 22
            height: 22
            radius: AppTheme.radiusNotice
            color: root.tone
            anchors.verticalCenter: parent.verticalCenter
            Icon {
                anchors.centerIn: parent
                name: root.isError ? "priority_high" : "check"
                size: 15
                color: "white"
            }
        }
        AppText {
            id: message
            objectName: "subscriptionNotice"
            anchors.left: mark.right
            anchors.leftMargin: AppTheme.spaceMd
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: root.notice ? Tr.t(root.notice.key, root.notice.args) : ""
            color: root.tone
            font.family: AppTheme.fontFamily
            font.pixelSize: AppTheme.textMd
            font.weight: Font.Medium
            wrapMode: Text.Wrap
        }
    }
}

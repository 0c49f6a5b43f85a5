import QtQuick
import Orvex
import Orvex.Kit

// Auto-renew: the switch changes it, and so does a tap anywhere else on the row.
Item {
    id: root
    implicitHeight: 48

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: {
            Haptics.selectionClick()
            SubscriptionService.setAutoRenew(!SubscriptionService.autoRenew)
        }
    }
    Icon {
        id: icon
        anchors.verticalCenter: parent.verticalCenter
        name: "autorenew"
        size: 18
        color: SubscriptionService.autoRenew ? AppTheme.success : AppTheme.primary
    }
    Caption {
        anchors.left: icon.right
        anchors.leftMargin: AppTheme.spaceCompact
        anchors.right: toggle.left
        anchors.verticalCenter: parent.verticalCenter
        text: Tr.t("sub.autoRenew")
        color: AppTheme.textColor
    }
    MiniToggle {
        id: toggle
        objectName: "subscriptionAutoRenewToggle"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        value: SubscriptionService.autoRenew
        accessibleName: Tr.t("sub.autoRenew")
        onToggled: (newValue) => SubscriptionService.setAutoRenew(newValue)
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import Orvex
import Orvex.Kit

// The manage sheet's content. Its figures are taken once when it opens; the auto-renew row
// alone follows the service.
Column {
    id: manage
    objectName: "manageSheetContent"
    // Given once: the figures stay as they were when the sheet opened.
    property var rows: ({})
    property bool active: false

    StatusPill {
        anchors.horizontalCenter: parent.horizontalCenter
        text: Tr.t(manage.active ? "profile.active" : "profile.inactive")
        dotColor: manage.active ? AppTheme.success : AppTheme.primary
    }
    Item { width: 1; height: 10 }
    AppText {
        width: manage.width
        text: Tr.t(manage.active ? "home.planActive" : "home.planInactive")
        horizontalAlignment: Text.AlignHCenter
        color: AppTheme.at("white", 0.7)
        font.family: AppTheme.serifFamily
        font.italic: true
        font.pixelSize: AppTheme.textLg
    }
    Item { width: 1; height: 18 }
    Rectangle {
        width: manage.width
        height: figures.height
        radius: AppTheme.radiusPanel
        color: AppTheme.at("white", 0.04)
        border.width: 1
        border.color: AppTheme.at("white", 0.1)
        Column {
            id: figures
            width: parent.width
            ManageStatRow { width: figures.width; icon: "star"; label: Tr.t("home.manage.plan"); value: manage.rows.plan }
            Hairline { width: figures.width }
            ManageStatRow { width: figures.width; icon: "schedule"; label: Tr.t("home.manage.daysLeft"); value: manage.rows.daysLeft }
            Hairline { width: figures.width }
            ManageStatRow { width: figures.width; icon: "bar_chart"; label: Tr.t("home.manage.gbUsed"); value: manage.rows.traffic }
            Hairline { width: figures.width }
            ManageStatRow { width: figures.width; icon: "desktop_windows"; label: Tr.t("home.manage.devices"); value: manage.rows.devices }
            Hairline { width: figures.width }
            ManageStatRow { width: figures.width; icon: "event"; label: Tr.t("home.manage.renewOn"); value: manage.rows.renewal }
            Hairline { width: figures.width }
            ManageStatRow { width: figures.width; icon: "event_available"; label: Tr.t("home.manage.expiresOn"); value: manage.rows.expiry }
            Hairline { width: figures.width }
            Item {
                objectName: "manageAutoRenewRow"
                width: figures.width
                height: 2 + Math.max(autoRenewSwitch.height, 22) + 2
                Icon {
                    id: autoRenewIcon
                    anchors.verticalCenter: parent.verticalCenter
                    name: "autorenew"
                    size: 18
                    color: AppTheme.primary
                }
                AppText {
                    anchors.left: autoRenewIcon.right
                    anchors.leftMargin: AppTheme.spaceCompact
                    anchors.right: autoRenewSwitch.left
                    anchors.verticalCenter: parent.verticalCenter
                    text: Tr.t("settings.autoRenew")
                    elide: Text.ElideRight
                    color: "white"
                    font.family: AppTheme.fontFamily
                    font.pixelSize: AppTheme.textSm
                    font.weight: Font.DemiBold
                }
                // Drawn at three quarters of the switch's own size.
                Item {
                    id: autoRenewSwitch
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    width: toggle.implicitWidth * 0.75
                    height: toggle.implicitHeight * 0.75
                    MiniToggle {
                        id: toggle
                        objectName: "manageAutoRenewSwitch"
                        width: implicitWidth
                        height: implicitHeight
                        scale: 0.75
                        anchors.centerIn: parent
                        value: SubscriptionService.autoRenew
                        accessibleName: Tr.t("settings.autoRenew")
                        onToggled: (newValue) => SubscriptionService.setAutoRenew(newValue)
                    }
                }
            }
            Hairline { width: figures.width; visible: manage.rows.showBalanceCover === true }
            ManageStatRow {
                objectName: "manageBalanceCoverRow"
                width: figures.width
                visible: manage.rows.showBalanceCover === true
                icon: "toll"
                label: Tr.t("home.manage.balanceCovers")
                value: manage.rows.balanceCover || ""
            }
        }
    }
    Item { width: 1; height: 18 }
    AnimatedButton {
        objectName: "managePrimaryButton"
        width: manage.width
        height: 52
        text: Tr.t(manage.rows.primaryKey)
        readonly property string path: manage.rows.subscriptionPath
        action: function() {
            CosmicSheets.closeTop(undefined)
            Router.go(path)
        }
    }
    Item { width: 1; height: 12 }
    Row {
        width: manage.width
        spacing: AppTheme.spaceCompact
        AnimatedButton {
            variant: "ghost"
            objectName: "manageTopUpButton"
            width: (manage.width - 10) / 2
            height: 44
            text: Tr.t("home.manage.topUp")
            action: function() {
                CosmicSheets.closeTop(undefined)
                Router.go("/balance")
            }
        }
        AnimatedButton {
            variant: "ghost"
            objectName: "manageDevicesButton"
            width: (manage.width - 10) / 2
            height: 44
            text: Tr.t("home.manage.devicesRow")
            action: function() {
                CosmicSheets.closeTop(undefined)
                Router.go("/devices")
            }
        }
    }
}

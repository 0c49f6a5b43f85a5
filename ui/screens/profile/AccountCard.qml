import QtQuick
import Orvex
import Orvex.Kit

// The account and its plan: name, active badge, plan name, four facts and the session line.
GlassCard {
    id: root
    // The card's figures (ProfileModel).
    property ProfileModel model: null

    elevated: true
    padding: AppTheme.space2xl
    radius: AppTheme.cardRadius
    title: root.model.title
    subtitle: Tr.t("profile.sessionSubtitle")
    badge: StatusBadge {
        objectName: "profileStatusBadge"
        text: root.model.active ? Tr.t("profile.active") : Tr.t("profile.inactive")
        status: root.model.active ? "active" : "inactive"
    }

    component Caption: AppText {
        color: AppTheme.at("white", 0.45)
        font.family: AppTheme.fontFamily
        font.pixelSize: AppTheme.textTiny
        font.weight: Font.DemiBold
        font.letterSpacing: 1.2
    }
    component Fact: Item {
        property string label
        property string value
        property string valueName: ""
        implicitHeight: 30
        AppText {
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            text: parent.label
            color: AppTheme.at("white", 0.5)
            font: AppTheme.bodyMedium
        }
        AppText {
            objectName: parent.valueName
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: parent.value
            color: AppTheme.textColor
            font.family: AppTheme.fontFamily
            font.pixelSize: AppTheme.textMd
            font.weight: Font.Bold
        }
    }

    Caption { text: Tr.t("profile.plan") }
    AppText {
        objectName: "profilePlanName"
        topPadding: AppTheme.spaceXs
        bottomPadding: AppTheme.spaceCompact
        text: root.model.planName
        color: AppTheme.textColor
        font: AppTheme.titleMedium
        elide: Text.ElideRight
    }
    Fact { label: Tr.t("account.daysLeft"); value: root.model.daysLeft || "0"; valueName: "profileDaysLeft" }
    Fact { label: Tr.t("account.trafficUsed"); value: root.model.traffic; valueName: "profileTraffic" }
    Fact { label: Tr.t("home.manage.devicesRow"); value: root.model.devices; valueName: "profileDevices" }
    Fact { label: Tr.t("settings.autoRenew"); value: root.model.autoRenew; valueName: "profileAutoRenew" }
    Item { height: 12 }
    Caption { text: Tr.t("profile.session") }
    AppText {
        topPadding: AppTheme.spaceXs
        text: Tr.t("profile.sessionValue")
        color: AppTheme.at("white", 0.72)
        font: AppTheme.bodyMedium
        wrapMode: Text.Wrap
    }
}

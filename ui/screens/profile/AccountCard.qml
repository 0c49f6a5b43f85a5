import QtQuick
import Orvex.Kit

// The account and its plan: name, active badge, plan name, four facts and the session line.
GlassCard {
    id: root
    // ProfileLogic.accountFacts
    property var facts: ({})

    elevated: true
    padding: AppTheme.space2xl
    radius: AppTheme.cardRadius
    title: facts.title || ""
    subtitle: Tr.t("profile.sessionSubtitle")
    badge: StatusBadge {
        objectName: "profileStatusBadge"
        text: root.facts.active ? Tr.t("profile.active") : Tr.t("profile.inactive")
        status: root.facts.active ? "active" : "inactive"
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
        text: root.facts.planName || ""
        color: AppTheme.textColor
        font: AppTheme.titleMedium
        elide: Text.ElideRight
    }
    Fact { label: Tr.t("account.daysLeft"); value: root.facts.daysLeft || "0"; valueName: "profileDaysLeft" }
    Fact { label: Tr.t("account.trafficUsed"); value: root.facts.traffic || ""; valueName: "profileTraffic" }
    Fact { label: Tr.t("home.manage.devicesRow"); value: root.facts.devices || ""; valueName: "profileDevices" }
    Fact { label: Tr.t("settings.autoRenew"); value: root.facts.autoRenew || ""; valueName: "profileAutoRenew" }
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

import QtQuick
import QtQuick.Layouts
import Orvex
import Orvex.Kit

// The user's plan as the account reports it: name, status, traffic left, devices and cost.
GlassCard {
    id: root
    // The card's figures (SubscriptionModel).
    property SubscriptionModel model: null

    elevated: true
    accent: true

    RowLayout {
        spacing: AppTheme.spaceCompact
        AppText {
            objectName: "subscriptionPlanTitle"
            Layout.fillWidth: true
            text: root.model.cardTitle
            color: AppTheme.textColor
            font.family: AppTheme.displayFamily
            font.pixelSize: AppTheme.text8xl
            font.weight: Font.Bold
            font.letterSpacing: 1.5
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 12
            maximumLineCount: 1
        }
        StatusBadge {
            objectName: "subscriptionStatusBadge"
            text: Tr.t(root.model.cardActive ? "profile.active" : "profile.inactive")
            status: root.model.cardActive ? "active" : "inactive"
        }
    }
    Item { height: 14 }
    PlanFactRow { label: Tr.t("sub.trafficRemaining"); value: root.model.cardTraffic; objectName: "subscriptionTraffic" }
    PlanFactRow { label: Tr.t("home.manage.devicesRow"); value: root.model.cardDevices; objectName: "subscriptionDevices" }
    PlanFactRow { label: Tr.t("sub.cost"); value: root.model.cardCost; objectName: "subscriptionCost" }

    component PlanFactRow: Item {
        id: fact
        property string label: ""
        property string value: ""
        implicitHeight: 30
        AppText {
            anchors.left: parent.left
            anchors.right: valueText.left
            anchors.rightMargin: AppTheme.spaceCompact
            anchors.verticalCenter: parent.verticalCenter
            text: fact.label
            color: AppTheme.at("white", 0.6)
            font.family: AppTheme.fontFamily
            font.pixelSize: AppTheme.textSm
            elide: Text.ElideRight
        }
        AppText {
            id: valueText
            objectName: fact.objectName + "Value"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: fact.value
            color: AppTheme.textColor
            font.family: AppTheme.fontFamily
            font.pixelSize: AppTheme.textMd
            font.weight: Font.DemiBold
        }
    }
}

import QtQuick
import Orvex
import Orvex.Kit

// The configuration with its price, the fees it adds, the total and the buy button.
Rectangle {
    id: root
    property var plan: ({})
    property int gb: 0
    property int devices: 1
    property int months: 1
    property bool current: false
    readonly property var summary: SubscriptionLogic.summary(plan.id || "", gb, devices, months, L10n.language)
    signal activateRequested()

    implicitHeight: column.implicitHeight + 32
    radius: AppTheme.radiusPanel
    color: AppTheme.at("white", 0.04)
    border.width: 1
    border.color: AppTheme.at("white", 0.1)

    Column {
        id: column
        x: 16
        y: 16
        width: root.width - 32
        spacing: AppTheme.spaceSm
        LineRow { width: column.width; label: root.summary.configuration; amount: root.summary.total; objectName: "summaryConfiguration" }
        LineRow {
            width: column.width
            visible: root.summary.dataFeeLabel !== ""
            label: root.summary.dataFeeLabel
            amount: root.summary.dataFeeValue
            objectName: "summaryDataFee"
        }
        LineRow {
            width: column.width
            visible: root.summary.deviceFeeLabel !== ""
            label: root.summary.deviceFeeLabel
            amount: root.summary.deviceFeeValue
            objectName: "summaryDeviceFee"
        }
        Rectangle { width: column.width; height: 1; color: AppTheme.at("white", 0.08) }
        Item {
            width: column.width
            height: Math.max(totalLeft.implicitHeight, totalRight.implicitHeight)
            Column {
                id: totalLeft
                anchors.left: parent.left
                spacing: AppTheme.space2xs
                AppText {
                    text: Tr.t("sub.totalDue")
                    color: AppTheme.textColor
                    font.family: AppTheme.fontFamily
                    font.pixelSize: AppTheme.textLg
                    font.weight: Font.DemiBold
                }
                AppText {
                    objectName: "summaryPerDay"
                    text: root.summary.perDay
                    color: AppTheme.muted
                    font.family: AppTheme.fontFamily
                    font.pixelSize: AppTheme.textXs
                }
            }
            Column {
                id: totalRight
                anchors.right: parent.right
                spacing: AppTheme.space2xs
                Row {
                    anchors.right: parent.right
                    spacing: AppTheme.spaceSnug
                    visible: root.summary.fullTotal !== ""
                    AppText {
                        objectName: "summaryFullTotal"
                        anchors.verticalCenter: parent.verticalCenter
                        text: root.summary.fullTotal
                        color: AppTheme.muted
                        font.family: AppTheme.fontFamily
                        font.pixelSize: AppTheme.textXs
                        font.strikeout: true
                    }
                    Rectangle {
                        anchors.verticalCenter: parent.verticalCenter
                        width: discount.implicitWidth + 10
                        height: 16
                        radius: AppTheme.radiusMd
                        color: AppTheme.at(AppTheme.success, 0.18)
                        AppText {
                            id: discount
                            objectName: "summaryDiscount"
                            anchors.centerIn: parent
                            text: root.summary.discount
                            color: AppTheme.success
                            font.family: AppTheme.fontFamily
                            font.pixelSize: AppTheme.textMicro
                            font.weight: Font.Bold
                        }
                    }
                }
                AppText {
                    objectName: "summaryTotal"
                    anchors.right: parent.right
                    text: root.summary.total
                    color: AppTheme.primary
                    font.family: AppTheme.displayFamily
                    font.pixelSize: AppTheme.displayXs
                    font.weight: Font.Bold
                }
            }
        }
        Item { width: 1; height: 4 }
        PrimaryActionButton {
            objectName: "subscriptionActivateButton"
            width: column.width
            height: 48
            icon: root.current ? "check" : ""
            text: Tr.t(SubscriptionService.busy ? "sub.activating" : root.current ? "home.renewPlan" : "sub.buyPlan")
            action: SubscriptionService.busy ? null : function() { root.activateRequested() }
        }
    }

    component LineRow: Item {
        id: line
        property string label: ""
        property string amount: ""
        height: visible ? Math.max(leftText.implicitHeight, rightText.implicitHeight) : 0
        AppText {
            id: leftText
            objectName: line.objectName + "Label"
            anchors.left: parent.left
            anchors.right: rightText.left
            anchors.rightMargin: AppTheme.spaceCompact
            text: line.label
            color: AppTheme.at("white", 0.75)
            font.family: AppTheme.fontFamily
            font.pixelSize: AppTheme.textSm
            wrapMode: Text.Wrap
        }
        AppText {
            id: rightText
            objectName: line.objectName + "Value"
            anchors.right: parent.right
            text: line.amount
            color: AppTheme.textColor
            font.family: AppTheme.fontFamily
            font.pixelSize: AppTheme.textSm
            font.weight: Font.DemiBold
        }
    }
}

import QtQuick
import Orvex
import Orvex.Kit

// The configuration with its price, the fees it adds, the total and the buy button.
Rectangle {
    id: root
    // The configuration's summary (SubscriptionModel).
    property SubscriptionModel model: null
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

        LineRow { width: column.width; label: root.model.configuration; amount: root.model.total; objectName: "summaryConfiguration" }
        LineRow {
            width: column.width
            visible: root.model.dataFeeLabel !== ""
            label: root.model.dataFeeLabel
            amount: root.model.dataFeeValue
            objectName: "summaryDataFee"
        }
        LineRow {
            width: column.width
            visible: root.model.deviceFeeLabel !== ""
            label: root.model.deviceFeeLabel
            amount: root.model.deviceFeeValue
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
                    text: root.model.perDay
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
                    visible: root.model.fullTotal !== ""
                    AppText {
                        objectName: "summaryFullTotal"
                        anchors.verticalCenter: parent.verticalCenter
                        text: root.model.fullTotal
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
                            text: root.model.discount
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
                    text: root.model.total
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
            icon: root.model.current ? "check" : ""
            text: Tr.t(SubscriptionService.busy ? "sub.activating" : root.model.current ? "home.renewPlan" : "sub.buyPlan")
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

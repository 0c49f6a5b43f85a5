pragma ComponentBehavior: Bound
import QtQuick
import Orvex
import Orvex.Kit

// The balance with promo redemption and top-up; every action is the subscription service's.
Item {
    id: root
    property var routeQuery: ({})

    BalanceModel { id: balance }

    PageFrame {
        id: frame
        anchors.fill: parent
        flickable.objectName: "balanceScroller"
        header: CosmicSmallAppBar { title: Tr.t("balance.title") }

        Column {
            id: cards
            width: parent.width
            spacing: AppTheme.spaceLg
            StaggeredFadeSlide {
                index: 0
                width: cards.width
                height: balanceCard.height
                GlassCard {
                    id: balanceCard
                    width: parent.width
                    elevated: true
                    title: Tr.t("balance.title")

                    Caption { text: Tr.t("balance.yours") }
                    AppText {
                        objectName: "balanceAmount"
                        text: SubscriptionService.balanceRub + " \u20BD"
                        color: AppTheme.textColor
                        font.family: AppTheme.displayFamily
                        font.pixelSize: AppTheme.displayLg
                        font.weight: Font.Bold
                    }
                    Item { height: 16 }
                    Caption { text: Tr.t("balance.promo") }
                    Item { height: 8 }
                    TextEntry {
                        id: promoField
                        objectName: "balancePromoField"
                        hint: Tr.t("balance.promoHint")
                        upperCase: true
                        maximumLength: 64
                        onEdited: if (balance.promoShown) SubscriptionService.resetPromo()
                        onAccepted: if (promoButton.active) AppTheme.invoke(promoButton.action)
                    }
                    Item { height: 10 }
                    AnimatedButton {
                        id: promoButton
                        objectName: "balancePromoButton"
                        height: 44
                        readonly property bool loading: balance.promoLoading
                        text: Tr.t(loading ? "balance.activating" : "balance.activate")
                        action: loading ? null : function() {
                            Haptics.lightImpact()
                            SubscriptionService.startRedeemPromo(promoField.text)
                        }
                    }
                    Item { height: promoMessage.visible ? 8 : 0 }
                    AppText {
                        id: promoMessage
                        objectName: "balancePromoMessage"
                        visible: balance.promoShown
                        text: balance.promoMessage
                        color: balance.promoSucceeded ? AppTheme.success : AppTheme.error
                        font.family: AppTheme.fontFamily
                        font.pixelSize: AppTheme.textXs
                        wrapMode: Text.Wrap
                    }
                }
            }

            StaggeredFadeSlide {
                index: 1
                width: cards.width
                height: methodsCard.height
                GlassCard {
                    id: methodsCard
                    width: parent.width
                    elevated: true
                    title: Tr.t("balance.methods")

                    PaymentMethodRow {}
                    Item { height: 14 }
                    Flow {
                        id: chips
                        spacing: AppTheme.spaceSm
                        Repeater {
                            model: balance.presetAmounts
                            delegate: AmountChip {
                                required property int modelData
                                objectName: "balanceChip_" + modelData
                                label: modelData + " \u20BD"
                                action: balance.busy ? null : function() {
                                    SubscriptionService.startTopUp(modelData)
                                }
                            }
                        }
                    }
                    Item { height: 14 }
                    Item {
                        height: 44
                        TextEntry {
                            id: amountField
                            objectName: "balanceAmountField"
                            anchors.left: parent.left
                            anchors.right: topUpButton.left
                            anchors.rightMargin: AppTheme.spaceCompact
                            height: parent.height
                            hint: Tr.t("balance.customHint")
                            maximumLength: 12
                            validator: RegularExpressionValidator { regularExpression: /[0-9]*/ }
                            inputMethodHints: Qt.ImhDigitsOnly
                            onAccepted: if (topUpButton.active) AppTheme.invoke(topUpButton.action)
                        }
                        AnimatedButton {
                            id: topUpButton
                            objectName: "balanceTopUpButton"
                            anchors.right: parent.right
                            height: parent.height
                            variant: "secondary"
                            text: balance.busy ? "\u2026" : Tr.t("home.manage.topUp")
                            action: balance.busy ? null : function() {
                                Haptics.lightImpact()
                                SubscriptionService.startTopUp(balance.amountFromText(amountField.text))
                            }
                        }
                    }
                    Item { height: notice.visible ? 10 : 0 }
                    AppText {
                        id: notice
                        objectName: "balanceNotice"
                        visible: balance.noticeShown
                        text: balance.notice
                        color: balance.noticeShown && !balance.noticeIsError ? AppTheme.success : AppTheme.error
                        font.family: AppTheme.fontFamily
                        font.pixelSize: AppTheme.textSm
                        wrapMode: Text.Wrap
                    }
                }
            }
        }
    }
}

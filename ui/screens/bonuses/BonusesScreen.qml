pragma ComponentBehavior: Bound
import QtQuick
import Orvex
import Orvex.Kit

// The referral programme: the code and invite link to share, a friend's code to apply, and what
// the referrals brought so far.
Item {
    id: root
    property var routeQuery: ({})

    BonusesModel {
        id: bonuses
    }

    // The counters are read afresh each time the tab opens, once it has been shown.
    Timer {
        interval: 0
        running: true
        onTriggered: if (root.visible) SubscriptionService.startRefresh()
    }

    PageFrame {
        id: frame
        anchors.fill: parent
        flickable.objectName: "bonusesScroller"
        headerScrolls: true
        header: BrandHeader {}
        topPadding: AppTheme.spaceXs
        bottomPadding: 28

        Column {
            id: cards
            width: parent.width
            spacing: AppTheme.spaceLg
            StaggeredFadeSlide {
                index: 0
                width: cards.width
                height: programCard.height
                GlassCard {
                    id: programCard
                    width: parent.width
                    elevated: true
                    title: Tr.t("bonus.program")

                    Caption { text: Tr.t("bonus.link.code") }
                    Item { height: 8 }
                    Rectangle {
                        height: 64
                        radius: AppTheme.radiusXl
                        color: AppTheme.at(AppTheme.primary, 0.10)
                        border.width: 1
                        border.color: AppTheme.at(AppTheme.primary, 0.3)
                        AppText {
                            objectName: "bonusCode"
                            anchors.fill: parent
                            anchors.margins: AppTheme.spaceMd
                            text: bonuses.code
                            color: AppTheme.textColor
                            font.family: AppTheme.displayFamily
                            font.pixelSize: AppTheme.displaySm
                            font.weight: Font.Bold
                            font.letterSpacing: 6
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                            fontSizeMode: Text.Fit
                            minimumPixelSize: 10
                            maximumLineCount: 1
                        }
                    }
                    Item { height: 14 }
                    Caption { text: Tr.t("bonus.link.invite") }
                    Item { height: 6 }
                    AppText {
                        objectName: "bonusInviteLink"
                        text: bonuses.inviteLink
                        color: AppTheme.at("white", 0.85)
                        font.family: AppTheme.fontFamily
                        font.pixelSize: AppTheme.textSm
                        wrapMode: Text.WrapAnywhere
                    }
                    Item { height: 12 }
                    Item {
                        height: copyButton.height
                        CopyButton {
                            id: copyButton
                            objectName: "bonusCopyButton"
                            textToCopy: bonuses.inviteLink
                            copyLabel: Tr.t("bonus.link.copy")
                            copiedLabel: Tr.t("bonus.link.copied")
                        }
                    }
                    Item { height: 12 }
                    AppText {
                        text: Tr.t("bonus.reward")
                        color: AppTheme.muted
                        font.family: AppTheme.fontFamily
                        font.pixelSize: AppTheme.textSm
                        wrapMode: Text.Wrap
                    }
                }
            }

            StaggeredFadeSlide {
                index: 1
                width: cards.width
                height: applyCard.height
                GlassCard {
                    id: applyCard
                    width: parent.width
                    elevated: true
                    title: Tr.t("bonus.apply.title")
                    ReferralApplyPanel {}
                }
            }

            StaggeredFadeSlide {
                index: 2
                width: cards.width
                height: referralsCard.height
                GlassCard {
                    id: referralsCard
                    width: parent.width
                    elevated: true
                    title: Tr.t("bonus.referrals.title")

                    Row {
                        id: stats
                        spacing: AppTheme.spaceCompact
                        MiniStat {
                            objectName: "bonusTotalReferrals"
                            width: (stats.width - stats.spacing) / 2
                            value: bonuses.totalReferrals
                            caption: Tr.t("bonus.totalReferrals")
                        }
                        MiniStat {
                            objectName: "bonusActiveReferrals"
                            width: (stats.width - stats.spacing) / 2
                            value: bonuses.activeReferrals
                            caption: Tr.t("bonus.activeReferrals")
                        }
                    }
                    Item { height: 12 }
                    AppText {
                        text: Tr.t("bonus.referrals.empty")
                        color: AppTheme.muted
                        font.family: AppTheme.fontFamily
                        font.pixelSize: AppTheme.textSm
                        wrapMode: Text.Wrap
                    }
                }
            }

            StaggeredFadeSlide {
                index: 3
                width: cards.width
                height: earningsCard.height
                GlassCard {
                    id: earningsCard
                    width: parent.width
                    elevated: true
                    title: Tr.t("bonus.earnings.title")

                    Caption { text: Tr.t("bonus.earnings") }
                    AppText {
                        objectName: "bonusEarnings"
                        text: bonuses.earnings
                        color: AppTheme.textColor
                        font.family: AppTheme.displayFamily
                        font.pixelSize: AppTheme.displayMd
                        font.weight: Font.Bold
                    }
                    AppText {
                        text: Tr.t("bonus.earnings.empty")
                        color: AppTheme.muted
                        font.family: AppTheme.fontFamily
                        font.pixelSize: AppTheme.textSm
                    }
                }
            }
        }
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import Orvex
import Orvex.Kit

// The plan configurator: the user's plan, a tier with its data, devices and months, the price,
// auto-renew and activation against the balance.
Item {
    id: root
    property var routeQuery: ({})
    // The route's "plan" parameter; "" for none.
    property string initialPlan: ""

    readonly property var notice: SubscriptionService.pendingNotice

    // The configuration and every figure shown of it, in the settings' language.
    SubscriptionModel {
        id: configuration
    }

    function activate() {
        Haptics.lightImpact()
        const screen = root
        SubscriptionService.startActivate(configuration.gb, configuration.devices, configuration.months,
                                          configuration.planId).then((ok) => {
            if (!ok && screen.visible) Router.go("/balance")
        })
    }

    // The route's parameter is set just after creation: defaults wait for it.
    Timer {
        interval: 0
        running: true
        onTriggered: configuration.applyDefaults(root.initialPlan)
    }

    PageFrame {
        id: frame
        anchors.fill: parent
        flickable.objectName: "subscriptionScroller"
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
                height: planCard.height
                CurrentPlanCard {
                    id: planCard
                    width: parent.width
                    model: configuration
                }
            }

            StaggeredFadeSlide {
                index: 1
                visible: root.notice !== undefined && root.notice !== null
                width: cards.width
                height: visible ? noticeCard.height : 0
                NoticeCard {
                    id: noticeCard
                    width: parent.width
                    notice: root.notice
                }
            }

            StaggeredFadeSlide {
                index: 2
                width: cards.width
                height: configurator.height
                ConfiguratorCard {
                    id: configurator
                    width: parent.width
                    model: configuration
                    onPlanSelected: (id) => configuration.selectPlan(id)
                    onGbChosen: (value) => configuration.gb = value
                    onDevicesChosen: (value) => configuration.devices = value
                    onMonthsChosen: (value) => configuration.months = value
                    onActivateRequested: root.activate()
                }
            }
        }
    }
}

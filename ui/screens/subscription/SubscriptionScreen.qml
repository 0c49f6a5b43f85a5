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

    property string selectedId: ""
    property int gb: 0
    property int devices: 1
    property int months: 1
    property bool initialised: false

    readonly property var user: AuthService.user
    readonly property var plan: SubscriptionLogic.plan(selectedId)
    readonly property bool current: SubscriptionLogic.isCurrent(user, plan.id)
    readonly property var notice: SubscriptionService.pendingNotice

    function applyDefaults() {
        if (initialised) return
        initialised = true
        selectPlanId(SubscriptionLogic.initialPlanId(initialPlan === "" ? null : initialPlan, user))
    }
    // `id` comes from the catalogue (a tier or initialPlanId); the plan binding follows at once.
    function selectPlanId(id) {
        selectedId = id
        gb = plan.gb
        devices = plan.devices
    }
    function activate() {
        Haptics.lightImpact()
        const screen = root
        SubscriptionService.startActivate(gb, devices, months, plan.id).then((ok) => {
            if (!ok && screen.visible) Router.go("/balance")
        })
    }

    // The route's parameter is set just after creation: defaults wait for it.
    Timer {
        interval: 0
        running: true
        onTriggered: root.applyDefaults()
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
                    card: SubscriptionLogic.planCard(root.user, root.selectedId, L10n.language)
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
                    plan: root.plan
                    gb: root.gb
                    devices: root.devices
                    months: root.months
                    current: root.current
                    onPlanSelected: (id) => root.selectPlanId(id)
                    onGbChosen: (value) => root.gb = value
                    onDevicesChosen: (value) => root.devices = value
                    onMonthsChosen: (value) => root.months = value
                    onActivateRequested: root.activate()
                }
            }
        }
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import Orvex

// The first tab: the planet that connects, the connection state and session time, the server
// picker, the last connect error and the plan card. Holds no data of its own; everything binds to
// the services.
Item {
    id: root

    readonly property int vpnState: VpnService.state
    readonly property bool connected: VpnService.isConnected
    readonly property bool switching: VpnService.isSwitching
    // The kill switch is absent where the entry point did not build one (tests of other features).
    readonly property bool killSwitchBlocking: KillSwitch ? KillSwitch.blocking : false
    readonly property bool killSwitchUnenforced: KillSwitch ? KillSwitch.unenforced : false
    readonly property string killSwitchNoteKey: KillSwitch ? KillSwitch.noteKey : ""
    readonly property bool busy: VpnService.isBusy
    readonly property var user: AuthService.user || ({})
    readonly property bool hasUser: Object.keys(user).length > 0
    readonly property bool active: hasUser && user.isActive === true

    readonly property var subscription: ({
        planName: SubscriptionService.planName,
        daysLeft: SubscriptionService.daysLeft,
        trafficUsedGb: SubscriptionService.trafficUsedGb,
        trafficLimitGb: SubscriptionService.trafficLimitGb,
        devicesUsed: SubscriptionService.devicesUsed,
        devicesLimit: SubscriptionService.devicesLimit,
        dailyPriceRub: SubscriptionService.dailyPriceRub,
        expiresAt: SubscriptionService.expiresAt,
        autoRenew: SubscriptionService.autoRenew,
        balanceRub: SubscriptionService.balanceRub
    })

    readonly property var slide: {
        const planName = hasUser && user.planName ? String(user.planName) : ""
        const id = planName !== "" ? SubscriptionService.planIdFor(planName) : null
        let name = null
        if (id !== null && id !== undefined) {
            const plans = SubscriptionService.plans
            for (let i = 0; i < plans.length; ++i) {
                if (plans[i].id === id) {
                    name = plans[i].name
                    break
                }
            }
        }
        return HomeLogic.planSlide(name === null ? null : id, name, user, L10n.language)
    }
    readonly property var card: HomeLogic.statusCard(slide, subscription, user)

    // The row's press already gave the haptic click.
    function chooseServer(entry) {
        ServerCatalog.select(entry)
        CosmicSheets.closeTop(undefined)
    }

    function restoreServerSelection() {
        if (!root.visible) return
        const servers = VpnService.servers()
        const tags = []
        for (let i = 0; i < servers.length; ++i) tags.push(servers[i].tag)
        const target = HomeLogic.restoreSelectionTarget(SettingsService.hasSelectedServerTag,
                                                        SettingsService.selectedServerTag,
                                                        VpnService.selectedServer.tag || "", tags)
        if (target !== "") VpnService.selectServerByTag(target)
    }

    // The sheets' contents are made here rather than by the sheet, so that they may reach this
    // screen; each is destroyed when its sheet has closed.
    function showSheet(title, component, properties) {
        const content = component.createObject(root, properties)
        if (!content) return
        CosmicSheets.showCosmicSheet(root, title, content).then(() => content.destroy())
    }

    function openManageSheet() {
        showSheet(slide.title, manageSheetComponent, {
            rows: HomeLogic.manageRows(slide, subscription, user, L10n.language),
            active: root.active
        })
    }

    function openServerSheet() {
        showSheet(Tr.t("server.title"), serverSheetComponent, {})
    }

    Timer {
        id: start
        interval: 0
        onTriggered: {
            root.restoreServerSelection()
            if (root.visible) SubscriptionService.startRefresh()
        }
    }
    Component.onCompleted: start.start()

    // A small window (down to 360 x 640, under the bottom bar) cannot hold the whole screen: it
    // scrolls then, and only then.
    Flickable {
        id: scroller
        objectName: "homeScroller"
        anchors.fill: parent
        contentWidth: width
        contentHeight: body.y + body.height + 28
        interactive: contentHeight > height
        boundsBehavior: Flickable.StopAtBounds
        clip: interactive

        BrandHeader {
            id: header
            width: scroller.width
        }

        Column {
            id: body
            y: header.height + 4
            x: 20
            width: scroller.width - 40

            StaggeredFadeSlide {
                index: 0
                width: body.width
                height: planet.height
                PlanetHero {
                    id: planet
                    objectName: "homePlanet"
                    readonly property real side: Math.min(0.62 * root.width, 260)
                    width: side
                    height: side
                    x: (body.width - side) / 2
                    connected: root.connected
                    action: HomeLogic.planetTappable(root.vpnState) ? function() {
                        Haptics.lightImpact()
                        VpnService.toggleConnection()
                    } : null
                }
            }
            Item { width: 1; height: 8 }
            StaggeredFadeSlide {
                index: 1
                width: body.width
                height: statusColumn.height
                Column {
                    id: statusColumn
                    width: body.width
                    CrossFadeText {
                        id: statusLabel
                        width: parent.width
                        height: 18
                        readonly property var label: HomeLogic.statusLabel(root.vpnState, root.switching, VpnService.switchingTo)
                        currentName: "homeStatusLabel"
                        text: Tr.t(label.key, label.args)
                        color: label.color
                        pixelSize: 12
                        weight: Font.DemiBold
                        letterSpacing: 1.6
                    }
                    Item {
                        width: parent.width
                        height: timerText.opacity > 0 ? 4 + timerText.implicitHeight : 0
                        AppText {
                            id: timerText
                            objectName: "homeSessionTimer"
                            y: 4
                            width: parent.width
                            visible: opacity > 0
                            opacity: root.connected ? 1 : 0
                            Behavior on opacity {
                                NumberAnimation { duration: 250; easing.type: Easing.BezierSpline; easing.bezierCurve: [0.16, 1, 0.3, 1, 1, 1] }
                            }
                            text: HomeLogic.sessionTime(VpnService.elapsedSeconds)
                            horizontalAlignment: Text.AlignHCenter
                            color: AppTheme.at("white", 0.55)
                            font.family: AppTheme.displayFamily
                            font.pixelSize: 13
                            font.weight: Font.DemiBold
                            font.letterSpacing: 1.2
                        }
                    }
                    // What the kill switch really does: a block that holds the traffic while no
                    // tunnel runs, or an option the system does not enforce. Never a claim beyond that.
                    Column {
                        id: killSwitchLine
                        objectName: "homeKillSwitch"
                        readonly property bool blocking: root.killSwitchBlocking
                        readonly property bool unenforced: root.killSwitchUnenforced
                        width: parent.width
                        // A note without a lack of enforcement: a refused update while the earlier block holds.
                        visible: blocking || unenforced || root.killSwitchNoteKey !== ""
                        topPadding: 8
                        spacing: 8
                        AppText {
                            objectName: "homeKillSwitchText"
                            width: parent.width
                            horizontalAlignment: Text.AlignHCenter
                            wrapMode: Text.Wrap
                            text: killSwitchLine.blocking
                                ? Tr.t("killswitch.blocked")
                                : Tr.t("profile.killSwitch") + " · " + Tr.t(root.killSwitchNoteKey)
                            color: killSwitchLine.blocking ? AppTheme.primary : AppTheme.at("white", 0.55)
                            font.pixelSize: 12
                            font.weight: Font.DemiBold
                        }
                        GhostPillButton {
                            objectName: "homeKillSwitchUnblock"
                            visible: killSwitchLine.blocking && !root.busy
                            anchors.horizontalCenter: parent.horizontalCenter
                            height: 36
                            text: Tr.t("killswitch.unblock")
                            action: function() { KillSwitch.release() }
                        }
                    }
                }
            }
            Item { width: 1; height: 14 }
            StaggeredFadeSlide {
                index: 2
                width: body.width
                height: picker.height
                ServerPicker {
                    id: picker
                    objectName: "homeServerPicker"
                    x: (body.width - width) / 2
                    width: implicitWidth
                    height: implicitHeight
                    onTapped: root.openServerSheet()
                }
            }
            Item { width: 1; height: 10; visible: VpnService.hasLastError }
            AppText {
                objectName: "homeLastError"
                visible: VpnService.hasLastError
                width: body.width
                text: VpnService.lastError
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                color: "#FFFF4040"
                font.family: AppTheme.fontFamily
                font.pixelSize: 12
                lineHeight: 1.4
            }
            Item { width: 1; height: 16 }
            StaggeredFadeSlide {
                index: 4
                width: body.width
                height: statusCard.height
                StatusCard {
                    id: statusCard
                    width: body.width
                    slide: root.slide
                    card: root.card
                    active: root.active
                    balanceRub: SubscriptionService.balanceRub
                    onManage: root.openManageSheet()
                    onBalance: Router.go("/balance")
                }
            }
        }
    }

    // While the service changes servers nothing else may be touched.
    Rectangle {
        id: overlay
        objectName: "switchingOverlay"
        anchors.fill: parent
        visible: root.switching
        color: AppTheme.at("black", 0.72)
        MouseArea {
            anchors.fill: parent
            hoverEnabled: true
            acceptedButtons: Qt.AllButtons
            onWheel: (wheel) => wheel.accepted = true
        }
        Column {
            anchors.centerIn: parent
            width: parent.width - 64
            spacing: 18
            Spinner {
                anchors.horizontalCenter: parent.horizontalCenter
                size: 42
                lineWidth: 3
                sweep: Math.PI * 1.5
                running: overlay.visible
            }
            AppText {
                objectName: "switchingOverlayText"
                width: parent.width
                text: Tr.t("home.switching", [VpnService.switchingTo])
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                color: AppTheme.primary
                font.family: AppTheme.fontFamily
                font.pixelSize: 20
                font.weight: Font.ExtraBold
                font.letterSpacing: 1.2
            }
        }
    }

    // The manage sheet's content. Its figures are taken once when it opens; the auto-renew row
    // alone follows the service.
    Component {
        id: manageSheetComponent
        Column {
            id: manage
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
                font.pixelSize: 15
            }
            Item { width: 1; height: 18 }
            Rectangle {
                width: manage.width
                height: figures.height
                radius: 18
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
                            x: 14
                            anchors.verticalCenter: parent.verticalCenter
                            name: "autorenew"
                            size: 18
                            color: AppTheme.primary
                        }
                        AppText {
                            anchors.left: autoRenewIcon.right
                            anchors.leftMargin: 10
                            anchors.right: autoRenewSwitch.left
                            anchors.verticalCenter: parent.verticalCenter
                            text: Tr.t("settings.autoRenew")
                            elide: Text.ElideRight
                            color: "white"
                            font.family: AppTheme.fontFamily
                            font.pixelSize: 13
                            font.weight: Font.DemiBold
                        }
                        // Drawn at three quarters of the switch's own size.
                        Item {
                            id: autoRenewSwitch
                            anchors.right: parent.right
                            anchors.rightMargin: 8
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
                spacing: 10
                GhostPillButton {
                    objectName: "manageTopUpButton"
                    width: (manage.width - 10) / 2
                    height: 44
                    text: Tr.t("home.manage.topUp")
                    action: function() {
                        CosmicSheets.closeTop(undefined)
                        Router.go("/balance")
                    }
                }
                GhostPillButton {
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
    }

    // The server sheet's content: a refresh control over the list of server groups.
    Component {
        id: serverSheetComponent
        Column {
            id: serverSheetBody

            PressableSpring {
                objectName: "serverSheetRefresh"
                anchors.right: parent.right
                width: refreshRow.implicitWidth
                height: refreshRow.implicitHeight
                haptic: true
                onTapped: groupList.refresh()
                Row {
                    id: refreshRow
                    spacing: 4
                    Icon {
                        name: "refresh"
                        size: 13
                        color: AppTheme.muted
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    AppText {
                        text: Tr.t("server.refresh")
                        color: AppTheme.muted
                        font.family: AppTheme.fontFamily
                        font.pixelSize: 12
                        font.weight: Font.DemiBold
                    }
                }
            }
            Item { width: 1; height: 8 }
            HomeServerPicker {
                id: groupList
                width: serverSheetBody.width
                closeSheetOnSelect: false
                selectAction: function (entry) { root.chooseServer(entry) }
            }
        }
    }

    // A one-line text whose changes cross-fade: the old text fades out while the new one fades in.
    // The shown text carries `currentName` as its object name.
    component CrossFadeText: Item {
        id: fade
        property string text: ""
        property color color: "white"
        property real pixelSize: 12
        property int weight: Font.Normal
        property real letterSpacing: 0
        property string family: AppTheme.fontFamily
        property int alignment: Text.AlignHCenter
        property string currentName: ""
        property int duration: 250
        // Shrink a text that does not fit instead of cutting it.
        property bool fit: false
        property bool _firstShown: true

        onTextChanged: {
            const hidden = _firstShown ? second : first
            hidden.text = text
            _firstShown = !_firstShown
        }
        Component.onCompleted: first.text = text

        AppText {
            id: first
            objectName: fade._firstShown ? fade.currentName : ""
            width: parent.width
            anchors.verticalCenter: parent.verticalCenter
            opacity: fade._firstShown ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: fade.duration; easing.type: Easing.BezierSpline; easing.bezierCurve: [0.16, 1, 0.3, 1, 1, 1] } }
            color: fade.color
            horizontalAlignment: fade.alignment
            elide: fade.fit ? Text.ElideNone : Text.ElideRight
            fontSizeMode: fade.fit ? Text.HorizontalFit : Text.FixedSize
            minimumPixelSize: 10
            font.family: fade.family
            font.pixelSize: fade.pixelSize
            font.weight: fade.weight
            font.letterSpacing: fade.letterSpacing
        }
        AppText {
            id: second
            objectName: fade._firstShown ? "" : fade.currentName
            width: parent.width
            anchors.verticalCenter: parent.verticalCenter
            opacity: fade._firstShown ? 0 : 1
            Behavior on opacity { NumberAnimation { duration: fade.duration; easing.type: Easing.BezierSpline; easing.bezierCurve: [0.16, 1, 0.3, 1, 1, 1] } }
            color: fade.color
            horizontalAlignment: fade.alignment
            elide: fade.fit ? Text.ElideNone : Text.ElideRight
            fontSizeMode: fade.fit ? Text.HorizontalFit : Text.FixedSize
            minimumPixelSize: 10
            font.family: fade.family
            font.pixelSize: fade.pixelSize
            font.weight: fade.weight
            font.letterSpacing: fade.letterSpacing
        }
    }

    component StatusPill: Item {
        id: pill
        property string text: ""
        property color dotColor: AppTheme.success
        implicitWidth: pillRow.implicitWidth + 20
        implicitHeight: pillRow.implicitHeight + 10
        width: implicitWidth
        height: implicitHeight
        Rectangle {
            anchors.fill: parent
            radius: height / 2
            color: AppTheme.at("white", 0.04)
            border.width: 1
            border.color: AppTheme.at("white", 0.1)
        }
        Row {
            id: pillRow
            anchors.centerIn: parent
            spacing: 7
            Item {
                width: 6
                height: 6
                anchors.verticalCenter: parent.verticalCenter
                BoxShadow {
                    anchors.centerIn: parent
                    width: 6
                    height: 6
                    radius: 3
                    color: pill.dotColor
                    blur: 8
                }
                Rectangle {
                    anchors.fill: parent
                    radius: 3
                    color: pill.dotColor
                }
            }
            AppText {
                text: pill.text
                color: AppTheme.at("white", 0.7)
                font.family: AppTheme.fontFamily
                font.pointSize: AppTheme.px(10.5)
                font.weight: Font.DemiBold
                font.letterSpacing: 1.6
            }
        }
    }

    component StatTile: Item {
        id: tile
        property string icon: ""
        property string value: ""
        property string label: ""
        implicitHeight: tileColumn.implicitHeight + 24
        Rectangle {
            anchors.fill: parent
            radius: 16
            color: AppTheme.at("white", 0.03)
            border.width: 1
            border.color: AppTheme.at("white", 0.1)
        }
        Column {
            id: tileColumn
            x: 12
            y: 12
            width: parent.width - 24
            Icon {
                name: tile.icon
                size: 16
                color: AppTheme.at("white", 0.45)
            }
            Item { width: 1; height: 8 }
            AppText {
                width: parent.width
                height: 18
                text: tile.value
                color: "white"
                font.family: AppTheme.fontFamily
                font.pixelSize: 14
                font.weight: Font.DemiBold
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 8
                verticalAlignment: Text.AlignVCenter
            }
            Item { width: 1; height: 2 }
            AppText {
                width: parent.width
                text: tile.label
                color: AppTheme.at("white", 0.4)
                font.family: AppTheme.fontFamily
                font.pointSize: AppTheme.px(9.3)
                font.letterSpacing: 1.49
                elide: Text.ElideRight
            }
        }
    }

    component UsageBar: Column {
        id: usageBar
        property var usage: ({})
        Item {
            width: usageBar.width
            height: usageText.implicitHeight
            Icon {
                id: usageIcon
                anchors.verticalCenter: parent.verticalCenter
                name: "bar_chart"
                size: 12
                color: AppTheme.at("white", 0.45)
            }
            AppText {
                id: usageText
                objectName: "homeUsageText"
                anchors.left: usageIcon.right
                anchors.leftMargin: 6
                text: usageBar.usage.text || ""
                color: AppTheme.at("white", 0.65)
                font.family: AppTheme.fontFamily
                font.pointSize: AppTheme.px(11.5)
            }
            AppText {
                objectName: "homeUsagePercent"
                anchors.right: parent.right
                text: usageBar.usage.percentText || ""
                color: AppTheme.at("white", 0.45)
                font.family: AppTheme.fontFamily
                font.pointSize: AppTheme.px(11.5)
            }
        }
        Item { width: 1; height: 5 }
        Rectangle {
            width: usageBar.width
            height: 4
            radius: 3
            color: AppTheme.at("white", 0.08)
            Rectangle {
                objectName: "homeUsageFill"
                height: parent.height
                width: parent.width * (usageBar.usage.fraction || 0)
                radius: 3
                visible: width > 0
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: AppTheme.at("#FFFF4040", 0.85) }
                    GradientStop { position: 1; color: AppTheme.primary }
                }
            }
        }
    }

    component BalancePill: Item {
        id: balancePill
        property int balanceRub: 0
        signal tapped()
        implicitWidth: balanceRow.implicitWidth + 24
        implicitHeight: balanceRow.implicitHeight + 12
        width: implicitWidth
        height: implicitHeight
        PressableSpring {
            anchors.fill: parent
            onTapped: balancePill.tapped()
            Rectangle {
                width: balancePill.width
                height: balancePill.height
                radius: height / 2
                color: AppTheme.at("white", 0.04)
                border.width: 1
                border.color: AppTheme.at("white", 0.12)
                Row {
                    id: balanceRow
                    anchors.centerIn: parent
                    spacing: 6
                    Icon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "credit_card"
                        size: 13
                        color: "#FFFF4040"
                    }
                    AppText {
                        objectName: "homeBalanceText"
                        text: balancePill.balanceRub + " \u20BD"
                        color: "white"
                        font.family: AppTheme.fontFamily
                        font.pixelSize: 13
                        font.weight: Font.DemiBold
                    }
                }
            }
        }
    }

    // The plan card: title and status, the three figures, traffic use, balance and the way into
    // the manage sheet. The whole card opens the manage sheet.
    // The card's own press area lies under its content so that the balance pill keeps its taps.
    component StatusCard: Item {
        id: statusCardRoot
        objectName: "homeManageButton"
        property var slide: ({})
        property var card: ({})
        property bool active: false
        property int balanceRub: 0
        signal manage()
        signal balance()
        height: glass.implicitHeight

        PressFeel {
            target: glass
            pressed: cardArea.pressed
            pressedScale: 0.97
            pressedOpacity: 0.92
        }
        MouseArea {
            id: cardArea
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: {
                Haptics.selectionClick()
                statusCardRoot.manage()
            }
        }
        GlassCard {
            id: glass
            width: statusCardRoot.width
            height: implicitHeight
            padding: 16
            radius: 24
            Column {
                id: cardColumn
                Item {
                    width: cardColumn.width
                    height: Math.max(28, pill.height)
                    CrossFadeText {
                        objectName: "homePlanTitleBox"
                        anchors.left: parent.left
                        anchors.right: pill.left
                        anchors.rightMargin: 10
                        height: parent.height
                        currentName: "homePlanTitle"
                        text: statusCardRoot.slide.title || ""
                        alignment: Text.AlignLeft
                        color: AppTheme.primary
                        family: AppTheme.displayFamily
                        pixelSize: 22
                        weight: Font.ExtraBold
                        letterSpacing: 0.8
                        duration: 220
                        fit: true
                    }
                    StatusPill {
                        id: pill
                        objectName: "homeStatusPill"
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        text: Tr.t(statusCardRoot.card.pillKey || "profile.inactive")
                        dotColor: statusCardRoot.card.pillColor || AppTheme.primary
                    }
                }
                Item { width: 1; height: 4 }
                AppText {
                    width: cardColumn.width
                    text: Tr.t(statusCardRoot.card.captionKey || "home.planInactive")
                    color: AppTheme.at("white", 0.7)
                    font.family: AppTheme.serifFamily
                    font.italic: true
                    font.pixelSize: 17
                    font.letterSpacing: -0.17
                    lineHeight: 1.3
                }
                Item { width: 1; height: 6; visible: !statusCardRoot.card.active }
                AppText {
                    objectName: "homeNoPlanNotice"
                    visible: !statusCardRoot.card.active
                    width: cardColumn.width
                    text: Tr.t("home.noPlanNotice")
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    color: AppTheme.muted
                    font.family: AppTheme.fontFamily
                    font.pixelSize: 12
                }
                Item { width: 1; height: 14 }
                Row {
                    id: tiles
                    width: cardColumn.width
                    spacing: 8
                    readonly property real tileWidth: (width - 16) / 3
                    StatTile {
                        objectName: "homeDevicesTile"
                        width: tiles.tileWidth
                        height: implicitHeight
                        icon: "desktop_windows"
                        value: statusCardRoot.card.devices || ""
                        label: Tr.t("home.manage.devices")
                    }
                    StatTile {
                        objectName: "homeRenewalTile"
                        width: tiles.tileWidth
                        height: implicitHeight
                        icon: "calendar_today"
                        value: statusCardRoot.card.renewal || ""
                        label: Tr.t("home.expires")
                    }
                    StatTile {
                        objectName: "homeDaysLeftTile"
                        width: tiles.tileWidth
                        height: implicitHeight
                        icon: "schedule"
                        value: statusCardRoot.card.daysLeft || "0"
                        label: Tr.t("home.daysLeft")
                    }
                }
                Item { width: 1; height: 10 }
                UsageBar {
                    width: cardColumn.width
                    usage: statusCardRoot.card.usage || ({})
                }
                Item { width: 1; height: 12 }
                Item {
                    width: cardColumn.width
                    height: balance.height
                    BalancePill {
                        id: balance
                        objectName: "homeBalancePill"
                        balanceRub: statusCardRoot.balanceRub
                        onTapped: statusCardRoot.balance()
                    }
                    Row {
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 2
                        AppText {
                            anchors.verticalCenter: parent.verticalCenter
                            text: Tr.t("home.manage.open")
                            color: AppTheme.at("white", 0.55)
                            font.family: AppTheme.fontFamily
                            font.pointSize: AppTheme.px(12.5)
                            font.weight: Font.DemiBold
                        }
                        Icon {
                            anchors.verticalCenter: parent.verticalCenter
                            name: "chevron_right"
                            size: 13
                            color: AppTheme.at("white", 0.38)
                        }
                    }
                }
            }
        }
    }

    component ManageStatRow: Item {
        id: statRow
        property string icon: ""
        property string label: ""
        property string value: ""
        height: Math.max(valueText.implicitHeight, 16) + 24
        Icon {
            id: statIcon
            x: 14
            anchors.verticalCenter: parent.verticalCenter
            name: statRow.icon
            size: 16
            color: AppTheme.at("white", 0.45)
        }
        AppText {
            anchors.left: statIcon.right
            anchors.leftMargin: 10
            anchors.right: valueText.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            text: statRow.label
            elide: Text.ElideRight
            color: AppTheme.at("white", 0.55)
            font.family: AppTheme.fontFamily
            font.pixelSize: 11
            font.weight: Font.DemiBold
            font.letterSpacing: 1.2
        }
        AppText {
            id: valueText
            anchors.right: parent.right
            anchors.rightMargin: 14
            anchors.verticalCenter: parent.verticalCenter
            text: statRow.value
            color: "white"
            font.family: AppTheme.fontFamily
            font.pixelSize: 15
            font.weight: Font.Bold
        }
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import Orvex
import Orvex.Kit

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
    readonly property bool active: home.active

    // The plan card's figures, in the settings' language.
    HomeModel {
        id: home
    }

    // The sheets' contents are made here rather than by the sheet, so that they may reach this
    // screen; each is destroyed when its sheet has closed.
    function showSheet(title, component, properties) {
        const content = component.createObject(root, properties)
        if (!content) return
        CosmicSheets.showCosmicSheet(root, title, content).then(() => content.destroy())
    }

    function openManageSheet() {
        showSheet(home.planTitle, manageSheetComponent, {
            rows: home.manageRows(),
            active: root.active
        })
    }

    function openServerSheet() {
        showSheet(Tr.t("server.title"), serverSheetComponent, {})
    }

    // Runs only while the screen exists (the timer goes with it), covered by another page or not.
    Timer {
        id: start
        interval: 0
        onTriggered: {
            home.restoreServerSelection()
            SubscriptionService.startRefresh()
        }
    }
    Component.onCompleted: start.start()

    // A small window (down to 360 x 640, under the bottom bar) cannot hold the whole screen: it
    // scrolls then, and only then.
    PageFrame {
        id: frame
        anchors.fill: parent
        flickable.objectName: "homeScroller"
        headerScrolls: true
        header: BrandHeader {}
        topPadding: AppTheme.spaceXs
        bottomPadding: 28
        margin: AppTheme.space2xl
        flickable.interactive: frame.flickable.contentHeight > frame.flickable.height
        flickable.boundsBehavior: Flickable.StopAtBounds
        flickable.clip: frame.flickable.interactive

        Column {
            id: body
            width: parent.width

            StaggeredFadeSlide {
                index: 0
                width: body.width
                height: hero.height
                HomeHero {
                    id: hero
                    width: body.width
                    screenWidth: root.width
                    connected: root.connected
                    vpnState: root.vpnState
                }
            }
            Item { width: 1; height: 8 }
            StaggeredFadeSlide {
                index: 1
                width: body.width
                height: status.height
                HomeStatus {
                    id: status
                    width: body.width
                    vpnState: root.vpnState
                    switching: root.switching
                    connected: root.connected
                    killSwitchBlocking: root.killSwitchBlocking
                    killSwitchUnenforced: root.killSwitchUnenforced
                    killSwitchNoteKey: root.killSwitchNoteKey
                    busy: root.busy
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
                color: AppTheme.brightRed
                font.family: AppTheme.fontFamily
                font.pixelSize: AppTheme.textXs
                lineHeight: 1.4
            }
            Item { width: 1; height: 16 }
            StaggeredFadeSlide {
                index: 4
                width: body.width
                height: statusCard.height
                HomePlanCard {
                    id: statusCard
                    width: body.width
                    model: home
                    active: root.active
                    balanceRub: SubscriptionService.balanceRub
                    onManage: root.openManageSheet()
                    onBalance: Router.go("/balance")
                }
            }
        }
    }

    // While the service changes servers nothing else may be touched.
    SwitchingOverlay {
        anchors.fill: parent
        visible: root.switching
    }

    Component {
        id: manageSheetComponent
        ManageSheet {}
    }

    Component {
        id: serverSheetComponent
        HomeServerSheet {
            onChosen: CosmicSheets.closeTop(undefined)
        }
    }
}

import QtQuick
import Orvex
import Orvex.Kit

// The frame of the three tabs: the current tab's stack above a frosted bottom bar. Each tab keeps
// its own stack, built the first time the tab is shown and kept while another tab shows.
Item {
    id: root
    readonly property int currentBranch: Router.currentBranch
    readonly property var items: [
        { icon: "home", label: "Home", spoken: "a11y.tab.home" },
        { icon: "attach_money", label: "Bonuses", spoken: "a11y.tab.bonuses" },
        { icon: "person", label: "Profile", spoken: "a11y.tab.profile" }
    ]

    // The navigation stack of tab `index`, once the tab has been shown.
    function stackView(index) {
        const loader = branches.itemAt(index) as Loader
        return loader ? loader.item : null
    }

    component NavItem: Item {
        id: nav
        property string icon
        property string label
        property bool selected: false
        property bool pressed: false
        signal tapped()

        property string spoken
        implicitHeight: 57.6

        Item {
            id: face
            anchors.fill: parent
            PressFeel {
                target: face
                pressed: nav.pressed
                pressedScale: 0.94
            }
            Rectangle {
                anchors.fill: parent
                radius: AppTheme.radiusXl
                color: nav.selected ? AppTheme.at(AppTheme.primary, 0.08) : "transparent"
            }
            BoxShadow {
                visible: nav.selected
                anchors.centerIn: indicator
                width: indicator.width
                height: indicator.height
                radius: AppTheme.radiusHair
                color: AppTheme.at(AppTheme.primary, 0.5)
                blur: 8
            }
            Rectangle {
                id: indicator
                visible: nav.selected
                x: 12
                y: 4
                width: parent.width - 24
                height: 2
                radius: AppTheme.radiusHair
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: AppTheme.tabIndicatorEdge }
                    GradientStop { position: 0.5; color: AppTheme.tabIndicatorCentre }
                    GradientStop { position: 1; color: AppTheme.tabIndicatorEdge }
                }
            }
            Column {
                anchors.centerIn: parent
                spacing: AppTheme.spaceXs
                Icon {
                    anchors.horizontalCenter: parent.horizontalCenter
                    name: nav.icon
                    size: 16.8
                    color: nav.selected ? AppTheme.primary : AppTheme.at("white", 0.35)
                }
                AppText {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: nav.label
                    Accessible.ignored: true
                    color: nav.selected ? "white" : AppTheme.at("white", 0.4)
                    font.family: AppTheme.fontFamily
                    font.pointSize: AppTheme.px(AppTheme.textTab)
                    font.weight: Font.Medium
                    font.letterSpacing: 0.5
                }
            }
        }
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onPressed: nav.pressed = true
            onReleased: nav.pressed = false
            onCanceled: nav.pressed = false
            onClicked: nav.tapped()
        }
        FocusTarget {
            objectName: nav.objectName + "Focus"
            role: Accessible.PageTab
            name: nav.spoken
            checkable: true
            checked: nav.selected
            radius: AppTheme.radiusXl
            onActivated: nav.tapped()
        }
    }

    Item {
        id: body
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: barArea.top

        Repeater {
            id: branches
            model: 3
            delegate: Loader {
                id: branchLoader
                required property int index
                anchors.fill: parent
                property var stack: Router.branchStack(index)
                active: stack.length > 0 || Router.currentBranch === index
                visible: Router.currentBranch === index
                sourceComponent: RouterStack {}
                onLoaded: {
                    item.stackIndex = branchLoader.index
                    item.entries = Qt.binding(() => branchLoader.stack)
                }
                Connections {
                    target: Router
                    function onBranchStackChanged(changed) {
                        if (changed === branchLoader.index) branchLoader.stack = Router.branchStack(branchLoader.index)
                    }
                }
            }
        }
    }

    Item {
        id: barArea
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: bar.height + 12

        Item {
            id: bar
            width: Math.min(496, parent.width - 24)
            height: 57.6 + 16
            anchors.horizontalCenter: parent.horizontalCenter
            y: 0

            BoxShadow {
                anchors.centerIn: parent
                width: parent.width
                height: parent.height
                radius: AppTheme.radiusTabBar
                color: AppTheme.at("black", 0.55)
                blur: 32
                offsetY: 14
            }
            BoxShadow {
                anchors.centerIn: parent
                width: parent.width
                height: parent.height
                radius: AppTheme.radiusTabBar
                color: AppTheme.at(AppTheme.primary, 0.08)
                blur: 24
            }
            Frosted {
                anchors.fill: parent
                radius: AppTheme.radiusTabBar
                blur: 24
            }
            Rectangle {
                anchors.fill: parent
                radius: AppTheme.radiusTabBar
                gradient: Gradient {
                    GradientStop { position: 0; color: AppTheme.tabBarTop }
                    GradientStop { position: 1; color: AppTheme.tabBarBottom }
                }
                border.width: 1
                border.color: AppTheme.at("white", 0.08)
            }
            Rectangle {
                x: parent.width * 0.1
                width: parent.width * 0.8
                height: 1
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: "transparent" }
                    GradientStop { position: 0.5; color: AppTheme.at(AppTheme.primary, 0.45) }
                    GradientStop { position: 1; color: "transparent" }
                }
            }
            Row {
                x: 8
                y: 8
                Accessible.role: Accessible.PageTabList
                Accessible.name: Tr.t("a11y.tabs")
                width: parent.width - 16
                Repeater {
                    model: root.items
                    delegate: NavItem {
                        required property var modelData
                        required property int index
                        objectName: "navTab_" + index
                        width: parent ? parent.width / 3 : 0
                        icon: modelData.icon
                        label: modelData.label
                        spoken: Tr.t(modelData.spoken)
                        selected: index === Router.currentBranch
                        onTapped: {
                            Haptics.lightImpact()
                            Router.goBranch(index)
                        }
                    }
                }
            }
        }
    }
}

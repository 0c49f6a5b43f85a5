pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Orvex
import Orvex.Kit

// Every server group the backend offers, with latencies measured while the screen is open.
Item {
    id: root
    property var routeQuery: ({})
    readonly property alias measurement: measurement

    ServersMeasurement {
        id: measurement
    }
    // The first pass starts once the screen has drawn its first frame.
    Timer {
        interval: 0
        running: true
        onTriggered: measurement.start()
    }

    CosmicLargeAppBar {
        id: appBar
        z: 2
        width: parent.width
        // How far the list has moved from its rest, over the 52 px the bar can give up.
        collapse: Math.max(0, Math.min(1, (list.contentY + list.topMargin - list.originY) / (expandedHeight - toolbarHeight)))

        Item {
            id: refreshButton
            objectName: "serversRefreshButton"
            width: 40
            height: 40
            Rectangle {
                anchors.fill: parent
                radius: width / 2
                color: refreshArea.pressed ? AppTheme.at("white", 0.12) : refreshArea.containsMouse ? AppTheme.at("white", 0.06) : "transparent"
            }
            Icon {
                id: refreshIcon
                anchors.centerIn: parent
                name: "refresh"
                size: 22
                color: AppTheme.textColor
                RotationAnimation on rotation {
                    running: measurement.measuring && refreshIcon.visible && OrvexMotion.live
                    loops: Animation.Infinite
                    from: 0
                    to: 360
                    duration: 1000
                    onRunningChanged: if (!running) refreshIcon.rotation = 0
                }
            }
            MouseArea {
                id: refreshArea
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: measurement.forceMeasure()
            }
            FocusTarget {
                objectName: "serversRefreshFocus"
                name: Tr.t("a11y.refreshPings")
                radius: width / 2
                onActivated: measurement.forceMeasure()
            }
            T.ToolTip.visible: refreshArea.containsMouse
            T.ToolTip.delay: 500
            T.ToolTip.text: "Refresh pings"
        }
    }

    Rectangle {
        id: banner
        objectName: "serversSwitchingBanner"
        z: 1
        readonly property bool shown: VpnService.switchingTo !== ""
        anchors.top: appBar.bottom
        anchors.topMargin: shown ? 4 : 0
        anchors.horizontalCenter: parent.horizontalCenter
        width: parent.width - 32
        height: shown ? bannerText.implicitHeight + 24 : 0
        visible: shown
        radius: AppTheme.cardRadius
        color: AppTheme.at(AppTheme.primary, 0.12)
        border.width: 1
        border.color: AppTheme.at(AppTheme.primary, 0.5)
        Spinner {
            id: bannerSpinner
            x: 16
            anchors.verticalCenter: parent.verticalCenter
            size: 14
            color: AppTheme.primary
        }
        AppText {
            id: bannerText
            objectName: "serversSwitchingText"
            anchors.left: bannerSpinner.right
            anchors.leftMargin: AppTheme.spaceCompact
            anchors.right: parent.right
            anchors.rightMargin: AppTheme.spaceXl
            anchors.verticalCenter: parent.verticalCenter
            text: Tr.t("home.switching", [VpnService.switchingTo])
            color: AppTheme.primary
            font.family: AppTheme.fontFamily
            font.pixelSize: AppTheme.textSm
            font.weight: Font.Bold
            maximumLineCount: 1
            elide: Text.ElideRight
        }
    }

    ListView {
        id: list
        objectName: "serversList"
        // Under the toolbar the bar keeps when collapsed, with its expanded part inside the top
        // margin: the rows then move with the pointer, 1:1, while the bar collapses over them.
        // Below the banner (while a restart runs) the list follows the bar as before.
        anchors.top: banner.shown ? banner.bottom : parent.top
        anchors.topMargin: banner.shown ? 10 : appBar.toolbarHeight
        anchors.bottom: parent.bottom
        width: parent.width
        clip: true
        spacing: AppTheme.spaceCompact
        topMargin: banner.shown ? 8 : 8 + appBar.expandedHeight - appBar.toolbarHeight
        bottomMargin: AppTheme.space3xl
        boundsBehavior: Flickable.DragAndOvershootBounds
        // Always scrollable: a short list still bounces.
        flickableDirection: Flickable.VerticalFlick

        model: ServerGroupsModel {
            id: groups
            visibleOnly: true
            measurement: root.measurement
        }
        delegate: StaggeredFadeSlide {
            id: cell
            required property int index
            required property string tag
            required property string name
            required property string description
            required property string icon
            required property int latency
            required property bool selected
            x: 16
            width: list.width - 32
            height: row.implicitHeight
            step: 40
            ServerRow {
                id: row
                width: cell.width
                tag: cell.tag
                name: cell.name
                description: cell.description
                icon: cell.icon
                selected: cell.selected
                latency: cell.latency
                onTapped: groups.select(cell.index)
            }
        }
    }
}

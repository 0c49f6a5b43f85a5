pragma ComponentBehavior: Bound
import QtQuick
import Orvex
import Orvex.Kit

// The server sheet's content: a refresh control over the list of server groups, and the way on to
// the servers screen. The visible groups are measured once when the sheet first opens in a run and
// again with every refresh.
Column {
    id: serverSheetBody
    // A group was chosen (its selection action has run).
    signal chosen()

    function refresh() {
        VpnService.measureServers(groupList.visibleSelectorTags)
    }
    Component.onCompleted: VpnService.measureServersOnce(groupList.visibleSelectorTags)

    Item {
        width: serverSheetBody.width
        height: refreshControl.height
        PressableSpring {
            objectName: "serverSheetAllServers"
            anchors.left: parent.left
            width: allRow.implicitWidth
            height: allRow.implicitHeight
            haptic: true
            accessibleName: Tr.t("server.allServers")
            onTapped: {
                CosmicSheets.closeTop(undefined)
                Router.go("/servers")
            }
            Row {
                id: allRow
                spacing: AppTheme.spaceXs
                AppText {
                    text: Tr.t("server.allServers")
                    color: AppTheme.muted
                    font.family: AppTheme.fontFamily
                    font.pixelSize: AppTheme.textXs
                    font.weight: Font.DemiBold
                }
                Icon {
                    name: "chevron_right"
                    size: 13
                    color: AppTheme.muted
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
        }
        PressableSpring {
            id: refreshControl
            objectName: "serverSheetRefresh"
            anchors.right: parent.right
            width: refreshRow.implicitWidth
            height: refreshRow.implicitHeight
            haptic: true
            accessibleName: Tr.t("server.refresh")
            onTapped: serverSheetBody.refresh()
            Row {
                id: refreshRow
                spacing: AppTheme.spaceXs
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
                    font.pixelSize: AppTheme.textXs
                    font.weight: Font.DemiBold
                }
            }
        }
    }
    Item { width: 1; height: 8 }
    HomeServerPicker {
        id: groupList
        width: serverSheetBody.width
        closeSheetOnSelect: false
        onSelected: serverSheetBody.chosen()
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import Orvex

// The server sheet's content: a refresh control over the list of server groups.
Column {
    id: serverSheetBody
    // Called with the chosen entry.
    property var selectAction: function (entry) {}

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
        selectAction: function (entry) { serverSheetBody.selectAction(entry) }
    }
}

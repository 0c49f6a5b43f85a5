pragma ComponentBehavior: Bound
import QtQuick
import Orvex
import Orvex.Kit

// Every catalogue group as a ServerOptionRow, 8 px apart, then 4 px of space. Tapping a row runs
// the selection action of its group and closes the sheet the list is shown in.
Column {
    id: root
    // All six groups, each with the sheet's selection and latency.
    property ServerGroupsModel groups: ServerGroupsModel {}
    property bool closeSheetOnSelect: true
    signal selected(string tag)

    spacing: AppTheme.spaceSm
    bottomPadding: AppTheme.spaceXs
    width: 320

    Repeater {
        model: root.groups
        ServerOptionRow {
            required property int index
            required tag
            required shownName
            required shownDescription
            required icon
            required isAuto
            required latency
            required selected
            width: root.width
            onTapped: {
                root.groups.select(index)
                root.selected(tag)
                if (root.closeSheetOnSelect) CosmicSheets.closeTop(tag)
            }
        }
    }

}

pragma ComponentBehavior: Bound
import QtQuick
import Orvex
import Orvex.Kit

// Every catalogue group as a ServerOptionRow, 8 px apart, then 4 px of space. Tapping a row runs
// `selectAction(entry)` and closes the sheet the list is shown in.
Column {
    id: root
    // Catalogue maps in display order (ServerCatalog.entries).
    property var entries: ServerCatalog.entries
    // The catalogue tag of the selected row, or "".
    property string selectedKey: ""
    // catalogue tag -> latency in ms; a tag without a value reads 0.
    property var latencies: ({})
    property var selectAction: function (entry) { ServerCatalog.select(entry) }
    property bool closeSheetOnSelect: true
    signal selected(var entry)

    function _runSelect(entry) {
        const action = selectAction
        if (typeof action === "function") action(entry)
    }

    spacing: AppTheme.spaceSm
    bottomPadding: AppTheme.spaceXs
    width: 320

    Repeater {
        model: root.entries
        ServerOptionRow {
            required property var modelData
            width: root.width
            entry: modelData
            selected: modelData.tag === root.selectedKey
            latency: {
                const value = root.latencies ? root.latencies[modelData.tag] : undefined
                return value === undefined || value === null ? 0 : value
            }
            onTapped: {
                root._runSelect(modelData)
                root.selected(modelData)
                if (root.closeSheetOnSelect) CosmicSheets.closeTop(modelData.tag)
            }
        }
    }

}

import QtQuick
import Orvex

// The home screen's server sheet content: the list of groups with the selected rule and the
// service's measured latencies (made-up ones where nothing was measured). Reads VpnService and
// SettingsService; place it in a sheet (CosmicSheets.showCosmicSheet).
ServerPickerList {
    id: root
    // The selector tags the sheet measures.
    readonly property var visibleSelectorTags: groups.visibleSelectorTags
}

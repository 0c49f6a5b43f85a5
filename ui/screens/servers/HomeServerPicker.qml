import QtQuick
import Orvex

// The home screen's server sheet content: the list of groups with the selected rule and the
// service's measured latencies (made-up ones where nothing was measured). Reads VpnService and
// SettingsService; place it in a sheet (CosmicSheets.showCosmicSheet).
ServerPickerList {
    id: root
    readonly property var visibleEntries: ServerCatalog.visibleEntries

    selectedKey: ServerCatalog.selectedKey()
    latencies: {
        // Re-evaluated on every service change (new measurements arrive with it).
        VpnService.state
        VpnService.selectorOptions
        root._pingTick
        const map = {}
        const visible = visibleEntries
        for (let i = 0; i < visible.length; ++i) {
            const e = visible[i]
            const measured = e.selectorTag !== "" ? VpnService.measuredPing(e.selectorTag) : -2
            map[e.tag] = ServerLogic.displayLatency(measured >= 0 ? measured : null, ServerCatalog.madeUpLatency(e.tag))
        }
        return map
    }

    property int _pingTick: 0
    // Reads the service anew (the sheet's refresh control).
    function refresh() { root._pingTick++ }
    Connections {
        target: VpnService
        function onPingMeasured() { root._pingTick++ }
        function onPingsCleared() { root._pingTick++ }
    }
}

pragma Singleton
import QtQuick
import Orvex

// The catalogue as the server screens read it: the groups with their selector tag and localised
// copy, the selection rule, and the made-up latency shown until something was measured.
QtObject {
    id: root

    // The groups in display order, each with its selectorTag ("" for none) and its copy in the
    // settings' language, from C++ (ServerGroups).
    readonly property var entries: ServerGroups.entries
    readonly property var visibleEntries: ServerLogic.visibleEntries(entries, VpnService.selectorOptions.length === 0)

    function name(entry) { return entry ? entry.shownName : "" }
    function description(entry) { return entry ? entry.shownDescription : "" }
    function glyph(entry) { return entry ? entry.glyph : "" }

    function entryForTag(tag) {
        for (let i = 0; i < entries.length; ++i)
            if (entries[i].tag === tag) return entries[i]
        return null
    }

    function isSelected(entry) {
        return ServerLogic.isSelected(entry, SettingsService.hasSelectedServerTag, SettingsService.selectedServerTag,
                                      VpnService.selectedServer ? (VpnService.selectedServer.tag || "") : "")
    }

    function selectedKey() {
        return ServerLogic.selectedKey(entries, VpnService.selectorOptions.length === 0,
                                       SettingsService.hasSelectedServerTag, SettingsService.selectedServerTag,
                                       VpnService.selectedServer ? (VpnService.selectedServer.tag || "") : "")
    }

    // The service's made-up latency, drawn once per tag so that a row does not flicker each
    // time it is rebuilt.
    property var _madeUp: ({})
    function madeUpLatency(tag) {
        if (_madeUp[tag] === undefined) _madeUp[tag] = VpnService.pingForTag(tag)
        return _madeUp[tag]
    }

    // The selection action shared by every picker (the press already gave the haptic click).
    function select(entry) {
        if (!entry) return
        switch (ServerLogic.selectionAction(entry)) {
        case "changeServerToAuto": VpnService.changeServerToAuto(); break
        case "changeServerToTag": VpnService.changeServerTo(entry.selectorTag); break
        default: VpnService.selectServerByTag(entry.tag); break
        }
    }
}

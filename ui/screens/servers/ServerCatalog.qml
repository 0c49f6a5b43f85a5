pragma Singleton
import QtQuick
import Orvex

// The catalogue as the server screens read it: entries with their selector tag, localised copy
// and the made-up latency shown until something was measured.
QtObject {
    id: root

    // VpnService.servers() in display order, each with its selectorTag ("" for none). Re-read
    // whenever the backend's options change, since they decide the selector tags.
    readonly property var entries: {
        VpnService.selectorOptions
        const list = VpnService.servers()
        const out = []
        for (let i = 0; i < list.length; ++i) {
            const e = list[i]
            e.selectorTag = e.isAuto ? "" : VpnService.selectorTagForServer(e.tag)
            out.push(e)
        }
        return out
    }
    readonly property var visibleEntries: ServerLogic.visibleEntries(entries, VpnService.selectorOptions.length === 0)

    function _copy(key, fallback) {
        const text = Tr.t(key)
        return text === key ? fallback : text
    }
    function name(entry) { return entry ? _copy("server." + entry.tag, entry.name) : "" }
    function description(entry) { return entry ? _copy("server." + entry.tag + ".desc", entry.description) : "" }

    // The catalogue's icon names as Material Icons ligatures.
    readonly property var _glyphs: ({ "refresh": "autorenew", "bolt": "bolt", "hourglass": "hourglass_empty",
                                       "antenna": "settings_input_antenna", "shield": "shield",
                                       "visibility_off": "visibility_off", "lock": "lock" })
    function glyph(entry) {
        if (!entry) return ""
        return _glyphs[entry.icon] || "bolt"
    }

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

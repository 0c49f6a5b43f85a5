import QtQuick
import QtTest
import Orvex

Item {
    id: root
    width: 430
    height: 900

    Component { id: screenComponent; ServersScreen { anchors.fill: parent } }
    Component { id: pickerComponent; HomeServerPicker { width: 400 } }
    Component { id: barsComponent; SignalBars {} }
    // A short window, so that the three offered groups overflow it.
    Component { id: shortWindow; Item { width: 430; height: 260 } }

    TestCase {
        name: "ServersScreen"
        when: windowShown

        function rowTags(parent) {
            const tags = []
            for (const tag of ["auto", "fast", "stable", "mobile", "secure", "stealth", "maxStealth"]) {
                const row = findChild(parent, "serverRow_" + tag)
                if (row && row.visible) tags.push(tag)
            }
            return tags
        }

        function test_fetchesOptionsThenListsAndMeasuresOfferedGroups() {
            const screen = createTemporaryObject(screenComponent, root)
            tryVerify(() => VpnService.selectorOptions.length > 0, 3000, "options fetched")
            tryCompare(screen.measurement, "measuring", false)
            tryVerify(() => rowTags(screen).length === 3, 5000)
            compare(rowTags(screen), ["auto", "fast", "stealth"])
            // Measured "Быстрый" shows its figure; "Стелс § 2" was measured too.
            tryCompare(findChild(screen, "serverRow_fast"), "latency", 42)
            tryCompare(findChild(screen, "serverRow_stealth"), "latency", 150)
            verify(harness.measureCalls() >= 2)
        }

        function test_selectionFollowsTheSelectedRule() {
            const screen = createTemporaryObject(screenComponent, root)
            tryVerify(() => rowTags(screen).length === 3, 5000)
            const auto = findChild(screen, "serverRow_auto")
            const stealth = findChild(screen, "serverRow_stealth")
            compare(SettingsService.hasSelectedServerTag, false)
            verify(auto.selected)
            verify(!stealth.selected)
            mouseClick(stealth)
            tryCompare(SettingsService, "selectedServerTag", "Стелс § 2")
            tryCompare(stealth, "selected", true)
            compare(auto.selected, false)
            mouseClick(auto)
            tryCompare(SettingsService, "hasSelectedServerTag", false)
            tryCompare(auto, "selected", true)
            compare(stealth.selected, false)
        }

        // While the large bar collapses the rows move exactly as far as the list scrolls.
        function test_rowsMoveWithTheListWhileTheBarCollapses() {
            const frame = createTemporaryObject(shortWindow, root)
            const screen = createTemporaryObject(screenComponent, frame)
            tryVerify(() => rowTags(screen).length === 3, 5000)
            const list = findChild(screen, "serversList")
            const row = findChild(screen, "serverRow_fast")
            tryVerify(() => list.contentHeight + list.topMargin + list.bottomMargin > list.height, 3000)
            wait(400)  // the staggered entrance settles
            const rest = list.contentY
            const before = row.mapToItem(root, 0, 0).y
            for (const step of [10, 30, 50]) {
                list.contentY = rest + step
                fuzzyCompare(before - row.mapToItem(root, 0, 0).y, step, 0.01)
            }
            list.contentY = rest
        }

        function test_switchingBannerWhileTheTunnelRestarts() {
            const screen = createTemporaryObject(screenComponent, root)
            tryVerify(() => rowTags(screen).length === 3, 5000)
            const banner = findChild(screen, "serversSwitchingBanner")
            compare(banner.visible, false)
            harness.connectAndHoldBackend()
            mouseClick(findChild(screen, "serverRow_fast"))
            tryCompare(banner, "visible", true)
            compare(findChild(screen, "serversSwitchingText").text, "Switching to " + VpnService.switchingTo + "…")
            verify(VpnService.switchingTo.length > 0)
            // The rows stay usable while switching.
            verify(findChild(screen, "serverRow_stealth").enabled)
            harness.releaseBackend()
            tryCompare(banner, "visible", false, 5000)
        }

        function test_sheetListsEveryGroupWithHiddenOnesAtZero() {
            tryVerify(() => VpnService.selectorOptions.length > 0, 3000)
            const picker = createTemporaryObject(pickerComponent, root)
            compare(rowTags(picker).length, 6)
            // "mobile" is not offered: latency 0, read as green with four bars.
            compare(findChild(picker, "serverRow_mobile").latency, 0)
            const fast = findChild(picker, "serverRow_fast").latency
            verify(fast > 0)
            // The selected key: the row the rule marks.
            mouseClick(findChild(picker, "serverRow_stealth"))
            tryCompare(findChild(picker, "serverRow_stealth"), "selected", true)
            compare(findChild(picker, "serverRow_auto").selected, false)
            mouseClick(findChild(picker, "serverRow_auto"))
            tryCompare(findChild(picker, "serverRow_auto"), "selected", true)
            // An entry the backend does not offer only changes the service's selected server.
            mouseClick(findChild(picker, "serverRow_mobile"))
            tryVerify(() => VpnService.selectedServer.tag === "mobile")
            compare(SettingsService.hasSelectedServerTag, false)
        }

        function test_signalBarsThresholds_data() {
            return [
                { tag: "unknown", latency: -1, lit: 4 },
                { tag: "79", latency: 79, lit: 4 },
                { tag: "80", latency: 80, lit: 3 },
                { tag: "139", latency: 139, lit: 3 },
                { tag: "219", latency: 219, lit: 2 },
                { tag: "220", latency: 220, lit: 1 },
            ]
        }
        function test_signalBarsThresholds(data) {
            const bars = createTemporaryObject(barsComponent, root, { latency: data.latency })
            compare(bars.lit, data.lit)
        }
    }
}

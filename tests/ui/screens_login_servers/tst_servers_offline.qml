import QtQuick
import QtTest
import Orvex

Item {
    id: root
    width: 430
    height: 900

    Component { id: screenComponent; ServersScreen { anchors.fill: parent } }

    TestCase {
        name: "ServersScreenOffline"
        when: windowShown

        function test_failedFetchListsAllGroupsWithMadeUpLatencies() {
            harness.setBackendFails(true)
            const screen = createTemporaryObject(screenComponent, root)
            const tags = ["auto", "fast", "mobile", "secure", "stealth", "maxStealth"]
            for (const tag of tags)
                tryVerify(() => findChild(screen, "serverRow_" + tag) !== null, 3000, tag)
            wait(300)
            compare(VpnService.selectorOptions.length, 0)
            compare(harness.measureCalls(), 0, "nothing is measured without options")
            for (const tag of tags) {
                const latency = findChild(screen, "serverRow_" + tag).latency
                verify(latency >= 18 && latency <= 86, tag + " made-up latency " + latency)
            }
        }
    }
}

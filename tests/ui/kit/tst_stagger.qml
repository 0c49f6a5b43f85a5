import QtQuick
import QtTest
import Orvex
import Orvex.Kit

Item {
    id: root
    width: 400
    height: 400

    Component {
        id: listComponent
        Column {
            property var started: ({})
            property real createdAt: 0
            Repeater {
                model: [0, 1, 2, 4]
                delegate: StaggeredFadeSlide {
                    required property int modelData
                    index: modelData
                    width: 200
                    height: 20
                    onEntranceStarted: parent.started[modelData] = Date.now() - parent.createdAt
                    Rectangle { width: 200; height: 20 }
                }
            }
        }
    }

    TestCase {
        name: "Stagger"
        when: windowShown

        function test_entrancesStartOneStepApart() {
            const t0 = Date.now()
            const list = createTemporaryObject(listComponent, root, { createdAt: t0 })
            tryVerify(() => list.started[4] !== undefined, 2000, "the last entrance starts")
            const expected = { 0: 0, 1: 40, 2: 80, 4: 160 }
            for (const i of [0, 1, 2, 4]) {
                const at = list.started[i]
                // Animations run on the frame clock: allow one frame either way, and scheduling slack late.
                verify(at >= expected[i] - 17, "entry " + i + " started at " + at)
                verify(at < expected[i] + 120, "entry " + i + " started at " + at)
            }
            verify(list.started[0] < list.started[1] && list.started[1] < list.started[2] && list.started[2] < list.started[4])
        }

        function test_entranceFadesAndSlidesOnce() {
            const list = createTemporaryObject(listComponent, root, { createdAt: Date.now() })
            const item = list.children[0]
            const holder = item.children[0]
            compare(item.progress, 0)
            tryCompare(item, "progress", 1, 1500)
            compare(holder.opacity, 1)
            compare(holder.y, 0)
        }
    }
}

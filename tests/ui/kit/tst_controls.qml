import QtQuick
import QtTest
import Orvex
import Orvex.Kit

Item {
    id: root
    width: 430
    height: 880

    Component { id: buttonComponent; AnimatedButton { width: 200; height: 48; text: "GO" } }
    Component { id: primaryActionComponent; PrimaryActionButton { width: 300; text: "BUY" } }
    Component { id: toggleComponent; MiniToggle {} }
    Component { id: planetComponent; PlanetHero { width: 200; height: 200 } }
    Component { id: springComponent; PressableSpring { width: 100; height: 40; Rectangle { anchors.fill: parent } } }

    TestCase {
        name: "Controls"
        when: windowShown

        function test_buttonWithoutActionIgnoresTaps_data() {
            return [{ tag: "primary", variant: "primary" }, { tag: "secondary", variant: "secondary" }, { tag: "danger", variant: "danger" }]
        }
        function test_buttonWithoutActionIgnoresTaps(data) {
            const button = createTemporaryObject(buttonComponent, root, { variant: data.variant })
            const taps = createTemporaryObject(signalSpyComponent, root, { target: button, signalName: "tapped" })
            mouseClick(button)
            compare(taps.count, 0)
            compare(button.opacity, 0.6)
            compare(button.labelColor.a, 0.4)
            // Held down: no press feedback.
            mousePress(button)
            wait(200)
            compare(button.pressed, false)
            mouseRelease(button)
        }

        function test_buttonWithActionRunsItOncePerTap() {
            let calls = 0
            const button = createTemporaryObject(buttonComponent, root, { action: () => { calls++ } })
            mouseClick(button)
            compare(calls, 1)
            compare(button.opacity, 1)
            mouseClick(button)
            compare(calls, 2)
        }

        function test_primaryBreathesEvenWhenDisabledAndStopsWhenNoLongerPrimary() {
            const button = createTemporaryObject(buttonComponent, root, { variant: "primary" })
            verify(button.breathingActive)
            const first = button.b
            tryVerify(() => Math.abs(button.b - first) > 0.01, 2000, "the breathing value moves")
            button.variant = "secondary"
            verify(!button.breathingActive)
            compare(button.b, 0.5)
        }

        function test_primaryActionButton() {
            let calls = 0
            const disabled = createTemporaryObject(primaryActionComponent, root)
            mouseClick(disabled)
            compare(disabled.opacity, 0.6)
            const enabled = createTemporaryObject(primaryActionComponent, root, { action: () => { calls++ } })
            mouseClick(enabled)
            compare(calls, 1)
        }

        function test_miniToggleAsksForTheOppositeValue_data() {
            return [{ tag: "off", value: false }, { tag: "on", value: true }]
        }
        function test_miniToggleAsksForTheOppositeValue(data) {
            const toggle = createTemporaryObject(toggleComponent, root, { value: data.value })
            const spy = createTemporaryObject(signalSpyComponent, root, { target: toggle, signalName: "toggled" })
            mouseClick(toggle, 3, 3)
            compare(spy.count, 1)
            compare(spy.signalArguments[0][0], !data.value)
            // It shows what it is given and keeps no state of its own.
            compare(toggle.value, data.value)
            mouseClick(toggle)
            compare(spy.signalArguments[1][0], !data.value)
        }

        function test_planetWithoutActionShowsNoPress() {
            const planet = createTemporaryObject(planetComponent, root)
            const taps = createTemporaryObject(signalSpyComponent, root, { target: planet, signalName: "tapped" })
            mousePress(planet)
            wait(200)
            compare(planet.pressed, false)
            mouseRelease(planet)
            compare(taps.count, 0)
        }

        function test_planetWithActionShrinksWhileHeldAndSwellsOnChange() {
            let calls = 0
            const planet = createTemporaryObject(planetComponent, root, { action: () => { calls++ } })
            mousePress(planet)
            verify(planet.pressed)
            mouseRelease(planet)
            compare(calls, 1)
            planet.connected = true
            tryVerify(() => planet.pulse > 0.2 && planet.pulse < 0.8, 600, "the swell runs")
            tryCompare(planet, "pulse", 1, 1500)
        }

        function test_pressableSpringShrinksWhileHeld() {
            const spring = createTemporaryObject(springComponent, root)
            const taps = createTemporaryObject(signalSpyComponent, root, { target: spring, signalName: "tapped" })
            const face = spring.children[0]
            mousePress(spring)
            tryVerify(() => face.scale < 0.975, 500)
            mouseRelease(spring)
            compare(taps.count, 1)
            tryCompare(face, "scale", 1, 1500)
        }
    }

    Component { id: signalSpyComponent; SignalSpy {} }
}

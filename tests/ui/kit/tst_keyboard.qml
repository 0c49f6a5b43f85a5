import QtQuick
import QtTest
import Orvex
import Orvex.Kit

// Every kit control from the keyboard and as a screen reader sees it: Tab reaches it, Enter,
// Return and Space activate it, the ring shows under keyboard focus only, and it carries a role
// and a name.
Item {
    id: root
    width: 430
    height: 880

    // A field to start from, then the control under test.
    Component {
        id: stage
        Column {
            property alias start: start
            property Item control: null
            spacing: 12
            TextInput { id: start; width: 200; height: 30; activeFocusOnTab: true }
        }
    }
    Component { id: button; AnimatedButton { width: 200; text: "GO"; action: () => {} } }
    Component { id: iconButton; AnimatedButton { width: 48; icon: "settings"; accessibleName: "Open settings"; action: () => {} } }
    Component { id: primaryAction; PrimaryActionButton { width: 300; text: "BUY"; action: () => {} } }
    Component { id: back; BackButton {} }
    Component { id: navRow; NavRow { width: 360; title: "Language"; value: "English" } }
    Component { id: toggleRow; ToggleRow { width: 360; title: "Kill switch"; subtitle: "Blocks traffic" } }
    Component { id: miniToggle; MiniToggle { accessibleName: "Auto-renew" } }
    Component { id: spring; PressableSpring { width: 200; height: 40; accessibleName: "Sign in with Telegram"; Rectangle { anchors.fill: parent } } }
    Component { id: planet; PlanetHero { width: 200; height: 200; action: () => {} } }
    Component { id: entry; TextEntry { width: 200; hint: "Enter promo code" } }

    TestCase {
        name: "KeyboardAndScreenReader"
        when: windowShown

        function findRing(item) {
            if (!item) return null
            if (item.objectName === "focusRing") return item
            for (let i = 0; i < item.children.length; ++i) {
                const found = findRing(item.children[i])
                if (found) return found
            }
            return null
        }
        function isInside(item, ancestor) {
            for (; item; item = item.parent) if (item === ancestor) return true
            return false
        }
        function place(component, properties) {
            const holder = createTemporaryObject(stage, root)
            const control = component.createObject(holder, properties || {})
            holder.control = control
            holder.start.forceActiveFocus()
            waitForRendering(holder)
            return holder
        }

        function test_control_data() {
            return [
                { tag: "button", component: button, signal: "tapped", role: Accessible.Button, name: "GO" },
                { tag: "icon-only button", component: iconButton, signal: "tapped", role: Accessible.Button, name: "Open settings" },
                { tag: "primary action", component: primaryAction, signal: "tapped", role: Accessible.Button, name: "BUY" },
                { tag: "back", component: back, signal: "clicked", role: Accessible.Button, name: "Back" },
                { tag: "nav row", component: navRow, signal: "tapped", role: Accessible.Button, name: "Language" },
                { tag: "toggle row", component: toggleRow, signal: "toggled", role: Accessible.CheckBox, name: "Kill switch", checkable: true },
                { tag: "switch", component: miniToggle, signal: "toggled", role: Accessible.CheckBox, name: "Auto-renew", checkable: true },
                { tag: "pressable", component: spring, signal: "tapped", role: Accessible.Button, name: "Sign in with Telegram" },
                { tag: "planet", component: planet, signal: "tapped", role: Accessible.Button, name: "Connect", description: "Disconnected" },
            ]
        }
        function test_control(data) {
            const holder = place(data.component)
            const control = holder.control
            const spy = createTemporaryObject(spyComponent, root, { target: control, signalName: data.signal })

            keyClick(Qt.Key_Tab)
            const focused = control.Window.activeFocusItem
            verify(focused && isInside(focused, control), "Tab reaches the control")
            compare(focused.Accessible.role, data.role)
            compare(focused.Accessible.name, data.name)
            if (data.description !== undefined) compare(focused.Accessible.description, data.description)
            if (data.checkable) compare(focused.Accessible.checked, false)

            const ring = findRing(focused)
            verify(ring, "the focused item draws a focus ring")
            verify(ring.visible, "the ring shows under keyboard focus")

            keyClick(Qt.Key_Space)
            compare(spy.count, 1)
            keyClick(Qt.Key_Return)
            compare(spy.count, 2)
            keyClick(Qt.Key_Enter, Qt.KeypadModifier)
            compare(spy.count, 3)
            // Other keys do nothing.
            keyClick(Qt.Key_A)
            compare(spy.count, 3)

            // A click keeps no ring, though the control keeps its focus.
            mouseClick(control, 2, 2)
            verify(!ring.visible, "no ring after a mouse click")
            keyClick(Qt.Key_Tab, Qt.ShiftModifier)
            compare(control.Window.activeFocusItem, holder.start)
            verify(!ring.visible)
        }

        function test_toggleReportsItsValue() {
            const holder = place(toggleRow, { value: true })
            keyClick(Qt.Key_Tab)
            const focused = holder.control.Window.activeFocusItem
            compare(focused.Accessible.checked, true)
            const spy = createTemporaryObject(spyComponent, root, { target: holder.control, signalName: "toggled" })
            keyClick(Qt.Key_Space)
            compare(spy.signalArguments[0][0], false)
            holder.control.value = false
            compare(focused.Accessible.checked, false)
        }

        function test_inactiveControlsAreSkipped_data() {
            return [
                { tag: "button without action", component: button, properties: { action: null } },
                { tag: "planet without action", component: planet, properties: { action: null } },
                { tag: "hidden button", component: button, properties: { visible: false } },
                { tag: "switch inside a row", component: miniToggle, properties: { standalone: false } },
            ]
        }
        function test_inactiveControlsAreSkipped(data) {
            const holder = place(data.component, data.properties)
            const after = createTemporaryObject(entry, holder)
            keyClick(Qt.Key_Tab)
            verify(isInside(holder.control.Window.activeFocusItem, after), "Tab passes over the control")
        }

        function test_textEntry() {
            const holder = place(entry)
            const field = holder.control
            const accepted = createTemporaryObject(spyComponent, root, { target: field, signalName: "accepted" })
            keyClick(Qt.Key_Tab)
            compare(field.Window.activeFocusItem, field.input)
            compare(field.input.Accessible.role, Accessible.EditableText)
            compare(field.input.Accessible.name, "Enter promo code")
            const ring = findRing(field)
            verify(ring.visible)
            keyClick(Qt.Key_W)
            keyClick(Qt.Key_Return)
            compare(field.text, "w")
            compare(accepted.count, 1)
            mouseClick(field)
            verify(field.input.activeFocus)
            verify(!ring.visible, "a clicked field shows its own border, not the ring")
            // A screen's own label wins over the hint.
            field.label = "Promo code"
            compare(field.input.Accessible.name, "Promo code")
        }

        function test_languageToggle() {
            const holder = place(languageToggle)
            compare(SettingsService.appLanguage, "en")
            keyClick(Qt.Key_Tab)
            let focused = holder.control.Window.activeFocusItem
            compare(focused.Accessible.role, Accessible.RadioButton)
            compare(focused.Accessible.name, "English")
            verify(focused.Accessible.checked)
            keyClick(Qt.Key_Tab)
            focused = holder.control.Window.activeFocusItem
            compare(focused.Accessible.name, "Русский")
            verify(!focused.Accessible.checked)
            keyClick(Qt.Key_Space)
            tryCompare(SettingsService, "appLanguage", "ru")
            verify(focused.Accessible.checked)
            // Names the screen reader reads follow the language.
            const back = createTemporaryObject(backComponent, holder)
            keyClick(Qt.Key_Tab)
            compare(back.Window.activeFocusItem.Accessible.name, "Назад")
            SettingsService.changeAppLanguage("en")
            tryCompare(SettingsService, "appLanguage", "en")
            compare(back.Window.activeFocusItem.Accessible.name, "Back")
        }

        function test_flickableScrollsToTheFocusedControl() {
            const view = createTemporaryObject(scrollingPage, root)
            waitForRendering(view)
            view.first.forceActiveFocus()
            compare(view.contentY, 0)
            for (let i = 0; i < 20 && !isInside(view.Window.activeFocusItem, view.last); ++i) keyClick(Qt.Key_Tab)
            const focused = view.Window.activeFocusItem
            verify(isInside(focused, view.last), "the last row has focus")
            verify(view.contentY > 0, "the page scrolled")
            const centre = focused.mapToItem(view, 0, focused.height / 2)
            verify(centre.y > 0 && centre.y < view.height, "the focused row is in sight: " + centre.y)
        }
    }

    Component { id: spyComponent; SignalSpy {} }
    Component { id: languageToggle; LanguageToggle {} }
    Component { id: backComponent; BackButton {} }
    Component {
        id: scrollingPage
        Flickable {
            property alias first: firstRow
            property alias last: lastRow
            width: 360
            height: 300
            contentHeight: column.height
            Column {
                id: column
                width: 360
                NavRow { id: firstRow; width: 360; title: "Row 0" }
                Repeater { model: 10; NavRow { required property int index; width: 360; title: "Row " + (index + 1) } }
                NavRow { id: lastRow; width: 360; title: "Last row" }
            }
        }
    }
}

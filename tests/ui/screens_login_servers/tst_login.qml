import QtQuick
import QtTest
import Orvex

Item {
    id: root
    width: 430
    height: 900

    Component { id: screenComponent; LoginScreen { anchors.fill: parent } }

    TestCase {
        name: "LoginScreen"
        when: windowShown

        function find(screen, name) {
            const item = findChild(screen, name)
            verify(item, name + " exists")
            return item
        }
        function typeInto(field, text) {
            field.text = text
        }
        function snackText(screen) {
            const snack = find(screen, "loginSnackBar")
            return snack.shown ? find(screen, "loginSnackBarText").text : ""
        }

        function test_addressPhaseThenCodePhase() {
            const screen = createTemporaryObject(screenComponent, root)
            const email = find(screen, "loginEmailField")
            const code = find(screen, "loginCodeField")
            const primary = find(screen, "loginPrimaryButton")
            const resend = find(screen, "loginResendButton")
            compare(code.visible, false)
            compare(resend.visible, false)
            compare(primary.text, "Send code")

            // An invalid address: its message, and the screen stays in the address phase.
            typeInto(email, "not-an-address")
            mouseClick(primary)
            tryCompare(screen, "busy", false)
            tryCompare(find(screen, "loginSnackBar"), "shown", true)
            compare(snackText(screen), "Enter a valid e-mail address.")
            compare(code.visible, false)
            compare(primary.text, "Send code")

            // Trimmed address; the code phase with its countdown.
            typeInto(email, "  demo@orvex.test ")
            mouseClick(primary)
            tryCompare(code, "visible", true)
            compare(harness.codeRequests()[1], "demo@orvex.test")
            compare(primary.text, "Verify & sign in")
            verify(resend.visible)
            compare(resend.text, "Resend in 60 s")
            compare(resend.enabledNow, false)
            tryCompare(resend, "text", "Resend in 59 s", 2500)
            // The e-mail field stays editable; verify sends what both fields hold now.
            verify(!email.input.readOnly)
            typeInto(email, "other@orvex.test")
            typeInto(code, " 123456 ")
            mouseClick(primary)
            tryCompare(screen, "busy", false)
            compare(harness.codeSignIns(), ["other@orvex.test/123456"])
            // A tap on the disabled resend control sends nothing.
            mouseClick(resend)
            compare(harness.codeRequests().length, 2)
        }

        function test_busyGuardsEveryControl() {
            const screen = createTemporaryObject(screenComponent, root)
            const email = find(screen, "loginEmailField")
            const primary = find(screen, "loginPrimaryButton")
            harness.holdSignIn()
            typeInto(email, "demo@orvex.test")
            const before = harness.codeRequests().length
            mouseClick(primary)
            tryCompare(screen, "busy", true)
            compare(primary.active, false, "the primary button is disabled while busy")
            compare(primary.text, "", "the spinner replaces the label")
            mouseClick(primary)
            mouseClick(find(screen, "loginTelegramButton"))
            compare(harness.telegramCalls(), 0, "Telegram ignored while busy")
            compare(harness.codeRequests().length, before + 1)
            harness.releaseSignIn()
            tryCompare(screen, "busy", false)
            compare(primary.active, true)
            compare(primary.text, "Verify & sign in")
        }

        function test_telegramFailureTexts_data() {
            return [
                { tag: "api message", failure: "The Telegram login timed out. Please try again.",
                  shown: "The Telegram login timed out. Please try again." },
                { tag: "no message", failure: "plain", shown: "This sign-in method is not available yet." },
                { tag: "markup in the backend's detail", failure: '<b>x</b><img src="http://127.0.0.1:1/a.png">',
                  shown: '<b>x</b><img src="http://127.0.0.1:1/a.png">', plain: true },
            ]
        }
        function test_telegramFailureTexts(data) {
            const screen = createTemporaryObject(screenComponent, root)
            harness.setTelegramFailure(data.failure)
            const calls = harness.telegramCalls()
            mouseClick(find(screen, "loginTelegramButton"))
            tryCompare(find(screen, "loginSnackBar"), "shown", true)
            compare(snackText(screen), data.shown)
            if (data.plain) {
                // Shown as the characters sent: its natural width is that of the whole string.
                const text = find(screen, "loginSnackBarText")
                compare(text.textFormat, Text.PlainText)
                const metrics = createTemporaryQmlObject("import QtQuick; TextMetrics {}", root)
                metrics.font = text.font
                metrics.text = data.shown
                verify(Math.abs(text.implicitWidth - metrics.advanceWidth) < 1.5,
                       "laid out as " + text.implicitWidth + ", literal " + metrics.advanceWidth)
            }
            compare(harness.telegramCalls(), calls + 1)
            // Still usable: the button works again.
            tryCompare(screen, "busy", false)
            mouseClick(find(screen, "loginTelegramButton"))
            tryVerify(() => harness.telegramCalls() === calls + 2)
        }

        function test_russianLabels() {
            SettingsService.changeAppLanguage("ru")
            tryCompare(L10n, "language", "ru")
            const screen = createTemporaryObject(screenComponent, root)
            compare(find(screen, "loginPrimaryButton").text, "Отправить код")
            SettingsService.changeAppLanguage("en")
            tryCompare(L10n, "language", "en")
            compare(find(screen, "loginPrimaryButton").text, "Send code")
        }

        // Signed out with a block kept from a crashed run: the screen says so and offers the release.
        function test_keptBlockCanBeLiftedHere() {
            const screen = createTemporaryObject(screenComponent, root)
            const line = find(screen, "loginKillSwitch")
            compare(line.visible, false)
            harness.keepBlockFromACrash()
            tryCompare(line, "visible", true)
            verify(harness.blockInstalled())
            mouseClick(find(screen, "loginKillSwitchUnblock"))
            tryCompare(line, "visible", false)
            compare(harness.blockInstalled(), false)
        }
    }
}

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

        // The Telegram wait shows on the Telegram button; the e-mail button is only held back.
        function test_telegramWaitShowsOnItsOwnButton() {
            const screen = createTemporaryObject(screenComponent, root)
            const primary = find(screen, "loginPrimaryButton")
            harness.setTelegramFailure("")
            harness.setTelegramLink("https://t.me/orvex_bot?start=abc", true)
            harness.holdSignIn()
            mouseClick(find(screen, "loginTelegramButton"))
            tryCompare(find(screen, "loginTelegramSpinner"), "visible", true)
            compare(find(screen, "loginPrimarySpinner").visible, false)
            compare(primary.text, "Send code")
            compare(primary.active, false, "the e-mail path waits for the Telegram sign-in")
            compare(find(screen, "loginTelegramWait").visible, true)
            compare(find(screen, "loginTelegramStatus").text, "Waiting for you to confirm in Telegram…")
            compare(find(screen, "loginTelegramLink").visible, false, "an opened link is not offered again")
            harness.releaseSignIn()
            tryCompare(screen, "busy", false)
            compare(find(screen, "loginTelegramSpinner").visible, false)
            compare(find(screen, "loginTelegramWait").visible, false)
        }

        function test_linkTheSystemDidNotOpen_data() {
            return [
                { tag: "link to copy", link: "https://t.me/orvex_bot?start=abc", offered: true },
                { tag: "no link fit to hand out", link: "", offered: false },
            ]
        }
        function test_linkTheSystemDidNotOpen(data) {
            const screen = createTemporaryObject(screenComponent, root)
            harness.setTelegramFailure("")
            harness.setTelegramLink(data.link, false)
            harness.holdSignIn()
            mouseClick(find(screen, "loginTelegramButton"))
            const status = find(screen, "loginTelegramStatus")
            tryCompare(status, "text", "Telegram did not open on this computer.")
            verify(status.visible)
            const link = find(screen, "loginTelegramLink")
            compare(link.visible, data.offered)
            if (data.offered) {
                compare(link.text, data.link)
                compare(link.textFormat, TextEdit.PlainText)
                mouseClick(find(screen, "loginTelegramCopy"))
                compare(harness.clipboardText(), data.link)
                tryCompare(find(screen, "loginSnackBar"), "shown", true)
                compare(snackText(screen), "Copied")
            }
            harness.releaseSignIn()
            tryCompare(screen, "busy", false)
        }

        // Cancel ends the wait at once, with no message, and the e-mail path works again; the
        // cancelled sign-in that ends later changes nothing.
        function test_cancelTheTelegramWait() {
            const screen = createTemporaryObject(screenComponent, root)
            const primary = find(screen, "loginPrimaryButton")
            const cancels = harness.telegramCancels()
            harness.setTelegramFailure("")
            harness.setTelegramLink("https://t.me/orvex_bot?start=abc", false)
            harness.holdSignIn()
            mouseClick(find(screen, "loginTelegramButton"))
            tryCompare(find(screen, "loginTelegramWait"), "visible", true)
            mouseClick(find(screen, "loginTelegramCancel"))
            compare(harness.telegramCancels(), cancels + 1)
            compare(screen.busy, false)
            compare(find(screen, "loginTelegramWait").visible, false)
            compare(primary.active, true)
            compare(find(screen, "loginSnackBar").shown, false)

            const requests = harness.codeRequests().length
            typeInto(find(screen, "loginEmailField"), "demo@orvex.test")
            mouseClick(primary)
            compare(harness.codeRequests().length, requests + 1)
            tryCompare(find(screen, "loginPrimarySpinner"), "visible", true)
            harness.releaseSignIn()
            tryCompare(find(screen, "loginCodeField"), "visible", true)
            tryCompare(screen, "busy", false)
            wait(50)
            compare(find(screen, "loginSnackBar").shown, false, "the cancelled sign-in reports nothing")
        }

        // Each legal link is its own Tab stop with its own focus mark, around the link alone.
        function test_legalLinksHaveTheirOwnFocusMarks() {
            const screen = createTemporaryObject(screenComponent, root)
            const terms = find(screen, "loginTermsFocus")
            const privacy = find(screen, "loginPrivacyFocus")
            const termsBox = terms.mapToItem(screen, 0, 0, terms.width, terms.height)
            const privacyBox = privacy.mapToItem(screen, 0, 0, privacy.width, privacy.height)
            const apart = termsBox.x + termsBox.width <= privacyBox.x || privacyBox.x + privacyBox.width <= termsBox.x
                          || termsBox.y + termsBox.height <= privacyBox.y || privacyBox.y + privacyBox.height <= termsBox.y
            verify(apart, "the marks do not overlap: " + JSON.stringify(termsBox) + " " + JSON.stringify(privacyBox))
            const paragraph = find(screen, "loginTerms")
            verify(termsBox.width < paragraph.width && privacyBox.width < paragraph.width,
                   "each mark is narrower than the paragraph")
            // Each one opens its own document.
            terms.activated()
            privacy.activated()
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

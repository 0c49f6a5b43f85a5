import QtQuick
import QtTest
import Orvex
import Orvex.Kit

// Outside text (a backend detail, a sing-box error, a group name) reaches the screen exactly as
// it was sent: markup in it is shown as characters, never interpreted.
Item {
    id: root
    width: 430
    height: 300

    readonly property string hostile: '<b>x</b><img src="http://127.0.0.1:1/a.png">'

    Component { id: kitText; AppText { font.pixelSize: 14 } }
    // What Qt does with the same string by default, for comparison.
    Component { id: qtText; Text { font.pixelSize: 14 } }
    TextMetrics { id: literal; font.pixelSize: 14; text: root.hostile }
    Component { id: capitalEntry; TextEntry { width: 300; upperCase: true; hint: "Enter promo code" } }

    TestCase {
        name: "PlainText"
        when: windowShown

        function test_markupIsShownAsCharacters_data() {
            return [
                { tag: "bold and image", text: root.hostile },
                { tag: "entity", text: "Tom &amp; Jerry" },
                { tag: "link", text: "<a href=\"http://127.0.0.1:1/\">open</a>" },
                { tag: "styled line break", text: "one<br>two" },
            ]
        }
        function test_markupIsShownAsCharacters(data) {
            const t = createTemporaryObject(kitText, root, { text: data.text })
            compare(t.textFormat, Text.PlainText)
            compare(t.text, data.text)
            compare(t.lineCount, 1)
            // Laid out as the literal characters: as wide as the whole string, with no link in it.
            const metrics = createTemporaryQmlObject(
                "import QtQuick; TextMetrics { font.pixelSize: 14 }", root)
            metrics.text = data.text
            fuzzyCompare(t.implicitWidth, metrics.advanceWidth, 1.5)
            compare(t.linkAt(t.implicitWidth / 2, t.implicitHeight / 2), "")
        }

        // The check above would pass for Qt's own Text only if markup were not read; it is.
        function test_qtDefaultWouldReadTheMarkup() {
            const t = createTemporaryObject(qtText, root, { text: root.hostile })
            verify(t.implicitWidth < literal.advanceWidth / 2,
                   "rich text shows only the bold x: " + t.implicitWidth + " vs " + literal.advanceWidth)
        }

        // An entry that capitalises what is typed shows its hint as written.
        function test_capitalisingEntryKeepsItsHintAsWritten() {
            const entry = createTemporaryObject(capitalEntry, root)
            let hint = null
            for (let i = 0; i < entry.children.length; ++i)
                if (entry.children[i].text === entry.hint) hint = entry.children[i]
            verify(hint !== null)
            const metrics = createTemporaryQmlObject("import QtQuick; TextMetrics {}", root)
            metrics.font.family = hint.font.family
            metrics.font.pixelSize = hint.font.pixelSize
            metrics.text = entry.hint
            fuzzyCompare(hint.implicitWidth, metrics.advanceWidth, 1.5)
            metrics.text = entry.hint.toUpperCase()
            verify(hint.implicitWidth < metrics.advanceWidth - 10, "the hint is drawn in capitals")
        }
    }
}

import QtQuick
import QtTest
import Orvex
import Orvex.Kit

Item {
    id: root
    width: 430
    height: 700

    Component { id: cardComponent; GlassCard { width: 300; Rectangle { height: 40; color: "red" } } }
    Component { id: badgeComponent; StatusBadge { text: "ACTIVE"; status: "active" } }
    Component {
        id: tallContent
        Column {
            Repeater {
                model: 40
                delegate: Rectangle { width: parent.width; height: 60; color: index % 2 ? "#202020" : "#303030" }
            }
        }
    }
    Component {
        id: shortContent
        Rectangle { height: 80; color: "#303030" }
    }

    TestCase {
        name: "Glass"
        when: windowShown

        function bodyOf(card) {
            return card.contentBody
        }

        function test_headerOnlyWhenSomethingToShow_data() {
            return [
                { tag: "nothing", props: {}, header: false },
                { tag: "title", props: { title: "T" }, header: true },
                { tag: "subtitle", props: { subtitle: "S" }, header: true },
            ]
        }
        function test_headerOnlyWhenSomethingToShow(data) {
            const card = createTemporaryObject(cardComponent, root, data.props)
            compare(card.hasHeader, data.header)
            const body = bodyOf(card)
            compare(body.y === 0, !data.header)
            // Padding 20 around a 40 high child, plus the header and its 14 of space.
            compare(card.implicitHeight > 80, data.header)
            compare(card.implicitHeight, data.header ? 80 + body.y : 80)
            compare(body.children[0].width, 260)
        }

        function test_badgeAloneKeepsTheHeaderRow() {
            const badge = createTemporaryObject(badgeComponent, root)
            const card = createTemporaryObject(cardComponent, root, { badge: badge })
            verify(card.hasHeader)
            verify(bodyOf(card).y >= 14 + badge.implicitHeight)
        }

        function test_tallSheetScrollsInside() {
            let value = "not closed"
            CosmicSheets.showCosmicSheet(root, "Tall", tallContent).then((v) => { value = v })
            const sheet = CosmicSheets.topSheet()
            verify(sheet)
            tryCompare(sheet, "opened", true)
            verify(sheet.height <= root.height * 9 / 16 + 0.5)
            const scroller = sheet.scroller
            verify(scroller.contentHeight > scroller.height)
            compare(scroller.contentY, -scroller.topMargin)
            mouseDrag(scroller, scroller.width / 2, scroller.height - 20, 0, -250, Qt.LeftButton, Qt.NoModifier, 5)
            tryVerify(() => scroller.contentY > 50, 2000, "content scrolled")
            CosmicSheets.closeTop("picked")
            tryVerify(() => CosmicSheets.topSheet() === null, 1000, "the sheet closes")
            tryVerify(() => value === "picked", 1000, "the promise gives the closing value")
        }

        function test_shortSheetTakesOnlyWhatItNeeds() {
            CosmicSheets.showCosmicSheet(root, "Short", shortContent)
            const sheet = CosmicSheets.topSheet()
            tryCompare(sheet, "opened", true)
            // 10 + 5 + 14 + title, then 16 + 80 + 20 of scroll area.
            verify(sheet.height < 200)
            compare(sheet.y + sheet.height, root.height)
            CosmicSheets.closeTop(undefined)
            tryVerify(() => CosmicSheets.topSheet() === null, 1000, "the sheet closes")
        }
    }
}

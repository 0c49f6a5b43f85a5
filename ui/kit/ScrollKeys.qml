import QtQuick
import Orvex.Kit

// Lets the keyboard scroll a view that holds nothing focusable (a document, a log): one Tab stop
// over the view; Up/Down move a line, Page Up/Down and Space a page, Home/End to the ends.
Item {
    id: root
    required property Flickable view
    property string name: ""
    property real radius: 0
    readonly property real line: 40

    anchors.fill: view
    z: 1000
    activeFocusOnTab: view.contentHeight > view.height
    Accessible.role: Accessible.ScrollBar
    Accessible.name: name
    Accessible.focusable: activeFocusOnTab

    function scrollTo(y) {
        const low = view.originY - view.topMargin
        const high = Math.max(low, view.originY + view.contentHeight + view.bottomMargin - view.height)
        view.contentY = Math.max(low, Math.min(high, y))
    }

    Keys.onPressed: (event) => {
        const page = view.height - 2 * line
        let y = null
        switch (event.key) {
        case Qt.Key_Down: y = view.contentY + line; break
        case Qt.Key_Up: y = view.contentY - line; break
        case Qt.Key_PageDown:
        case Qt.Key_Space: y = view.contentY + page; break
        case Qt.Key_PageUp: y = view.contentY - page; break
        case Qt.Key_Home: y = -Infinity; break
        case Qt.Key_End: y = Infinity; break
        }
        if (y === null) return
        event.accepted = true
        scrollTo(y)
    }

    FocusRing {
        radius: root.radius
    }
}

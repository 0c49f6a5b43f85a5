import QtQuick
import Orvex.Kit

// The frame a screen stands in: its header (an app bar fixed above the scroller, or with
// `headerScrolls` the brand header, which scrolls with the page) and the scroller, whose body
// stands `margin` in from each side, `topPadding` below the header and `bottomPadding` above the
// end. The page's items are the frame's children; they lay out across `body.width`.
Item {
    id: root
    property Item header: null
    property bool headerScrolls: false
    property real margin: AppTheme.pageMargin
    property real topPadding: AppTheme.spaceSm
    property real bottomPadding: AppTheme.space3xl
    readonly property alias flickable: scroller
    readonly property alias body: body
    default property alias content: body.data

    // The header's slot comes before the scroller (or before the body in it), so that it stays
    // first in the focus chain and the reading order.
    function placeHeader() {
        if (!header) return
        header.parent = headerScrolls ? scrollingSlot : fixedSlot
        header.width = Qt.binding(() => root.width)
    }
    onHeaderChanged: placeHeader()
    onHeaderScrollsChanged: placeHeader()
    Component.onCompleted: placeHeader()

    Item {
        id: fixedSlot
        z: 1
        width: root.width
        height: root.header && !root.headerScrolls ? root.header.height : 0
    }

    Flickable {
        id: scroller
        anchors.top: fixedSlot.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        contentWidth: width
        contentHeight: body.y + body.height + root.bottomPadding
        boundsBehavior: Flickable.DragAndOvershootBounds
        clip: true

        Item {
            id: scrollingSlot
            width: scroller.width
            height: root.header && root.headerScrolls ? root.header.height : 0
        }
        Item {
            id: body
            x: root.margin
            y: scrollingSlot.height + root.topPadding
            width: scroller.width - 2 * root.margin
            height: childrenRect.y + childrenRect.height
        }
    }
}

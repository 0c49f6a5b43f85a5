pragma Singleton
import QtQuick

// Keeps what has keyboard focus in sight: the nearest scrolling parent (a page, a sheet, a list)
// moves just enough to show the focused item with a margin around it.
QtObject {
    function reveal(item) {
        let view = item ? item.parent : null
        while (view && !(view instanceof Flickable)) view = view.parent
        if (!view || view.contentHeight <= view.height) return
        const margin = 24
        const top = item.mapToItem(view.contentItem, 0, 0).y
        const bottom = top + item.height
        const low = view.originY - view.topMargin
        const high = Math.max(low, view.originY + view.contentHeight + view.bottomMargin - view.height)
        let y = view.contentY
        if (top - margin < y) y = top - margin
        else if (bottom + margin > y + view.height) y = bottom + margin - view.height
        view.contentY = Math.max(low, Math.min(high, y))
    }
}

import QtQuick
import QtQuick.Templates as T
import Orvex 1.0
import Orvex.Kit

// The keyboard and screen-reader manners of a sheet or dialog (a modal Popup): on opening, focus
// goes to its first control and stays inside it (a popup fences Tab in); on closing, focus goes
// back to what had it before; while open, Modals counts it so the page behind leaves the
// accessibility tree.
QtObject {
    id: helper
    required property T.Popup popup
    // What a screen reader calls the sheet or dialog.
    property string title: ""
    property Item _previous: null
    property bool _counted: false

    function _release() {
        if (!_counted) return
        _counted = false
        Modals.count = Math.max(0, Modals.count - 1)
    }

    readonly property Connections _watch: Connections {
        target: helper.popup
        function onAboutToShow() {
            if (helper.popup.contentItem && helper.popup.contentItem.parent)
                KeyboardFocus.setAccessibleName(helper.popup.contentItem.parent, helper.title, helper)
            const item = helper.popup.parent
            const focused = item ? KeyboardFocus.focusedItemIn(item) : null
            helper._previous = focused && !KeyboardFocus.isInside(focused, helper.popup.contentItem) ? focused : null
            if (!helper._counted) {
                helper._counted = true
                Modals.count = Modals.count + 1
            }
        }
        function onOpened() {
            const content = helper.popup.contentItem
            if (!content) return
            const focused = KeyboardFocus.focusedItemIn(content)
            if (focused && KeyboardFocus.isInside(focused, content) && focused.activeFocusOnTab) return
            const first = content.nextItemInFocusChain(true)
            if (first && KeyboardFocus.isInside(first, content)) first.forceActiveFocus(Qt.TabFocusReason)
        }
        function onClosed() {
            helper._release()
            const previous = helper._previous
            helper._previous = null
            if (previous && previous.visible) previous.forceActiveFocus(Qt.OtherFocusReason)
        }
    }
    Component.onDestruction: _release()
}

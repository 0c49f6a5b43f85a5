import QtQuick
import QtQuick.Templates as T
import QtQuick.Window
import Orvex
import Orvex.Kit

// A StackView that follows one of the router's stacks (a list of page entries) as the router
// tells each change: a page pushed, pages popped, or the stack replaced. Pages come in two kinds:
// "slide" (in from the right edge over the page below) and "fade" (220 ms in, 180 ms out).
T.StackView {
    id: view
    property var entries: []
    // Which of the router's stacks: -1 the top-level one, 0 … 2 a tab's.
    property int stackIndex: -1
    // The router's last word on this stack, taken by the next change of `entries`.
    property int _change: 0
    property int _kept: 0
    property int _count: 0
    property string _kind: "slide"
    // What had keyboard focus when each page was pushed: going back gives it focus again.
    property var _focusBefore: []
    property Item _focusAfterPop: null
    // The page below shows again once the pop has run.
    onBusyChanged: if (!busy && _focusAfterPop) {
        if (_focusAfterPop.visible) _focusAfterPop.forceActiveFocus(Qt.OtherFocusReason)
        _focusAfterPop = null
    }
    readonly property var currentEntry: entries && entries.length > 0 ? entries[entries.length - 1] : null

    background: null
    onEntriesChanged: _sync()
    Component.onCompleted: _sync(true)

    Connections {
        target: Router
        function onStackChanged(stack, change, kept) {
            if (stack !== view.stackIndex) return
            view._change = change
            view._kept = kept
        }
    }

    function _holds(next) {
        if (view.depth !== next.length) return false
        for (let i = 0; i < next.length; ++i) {
            const page = view.get(i, T.StackView.DontLoad)
            if (!page || !page.entry || page.entry.key !== next[i].key) return false
        }
        return true
    }

    function _push(entry, op) {
        return view.push(pageComponent, { entry: entry }, op)
    }

    function _sync(initial) {
        const next = entries ? entries : []
        const change = _change
        const kept = _kept
        _change = 0
        // The first pages of an empty stack (a tab opened for the first time) appear as they are:
        // whatever brought the stack on screen has its own transition.
        if (_count === 0) initial = true
        // The router's word is on the move from the pages this view last showed. A view made after
        // the router moved already shows the pages it moved to: there is nothing left to do.
        if (!initial && _holds(next)) {
            _count = next.length
            return
        }
        if (initial) {
            if (next.length > 0) {
                _focusBefore = []
                view.clear(T.StackView.Immediate)
                for (let i = 0; i < next.length; ++i) {
                    _kind = next[i].kind
                    _push(next[i], T.StackView.Immediate)
                }
            }
        } else if (change === Router.Pushed) {
            _kind = next[kept].kind
            // Indexed by stack depth: the first push over pages that came without one must still
            // land at its own depth.
            const before = _focusBefore.slice(0, kept)
            while (before.length < kept) before.push(null)
            _focusBefore = before.concat([view.Window.activeFocusItem])
            _push(next[kept], T.StackView.PushTransition)
        } else if (change === Router.Popped) {
            _kind = view.currentItem && view.currentItem.entry ? view.currentItem.entry.kind : "slide"
            view.pop(view.get(kept - 1), T.StackView.PopTransition)
            const before = _focusBefore[kept]
            _focusBefore = _focusBefore.slice(0, kept)
            _focusAfterPop = before || null
        } else if (change === Router.Replaced) {
            _focusBefore = _focusBefore.slice(0, kept)
            if (next.length === 0) {
                view.clear(T.StackView.Immediate)
            } else if (next.length === 1) {
                _kind = next[0].kind
                view.replace(null, pageComponent, { entry: next[0] }, T.StackView.ReplaceTransition)
            } else {
                view.clear(T.StackView.Immediate)
                for (let i = 0; i < next.length; ++i) {
                    _kind = next[i].kind
                    _push(next[i], i === next.length - 1 ? T.StackView.PushTransition : T.StackView.Immediate)
                }
            }
        }
        _count = next.length
    }

    Component {
        id: pageComponent
        RoutePage {}
    }

    pushEnter: Transition {
        NumberAnimation { property: "x"; from: view._kind === "fade" ? 0 : view.width; to: 0; duration: view._kind === "fade" ? 0 : AppTheme.slideDuration; easing.type: Easing.BezierSpline; easing.bezierCurve: AppTheme.easeOutCubic }
        NumberAnimation { property: "opacity"; from: view._kind === "fade" ? 0 : 1; to: 1; duration: view._kind === "fade" ? AppTheme.fadeInDuration : 0; easing.type: Easing.BezierSpline; easing.bezierCurve: AppTheme.easeOut }
    }
    pushExit: Transition {
        PauseAnimation { duration: view._kind === "fade" ? AppTheme.fadeInDuration : AppTheme.slideDuration }
    }
    popEnter: Transition {
        PauseAnimation { duration: view._kind === "fade" ? AppTheme.fadeOutDuration : AppTheme.slideDuration }
    }
    popExit: Transition {
        NumberAnimation { property: "x"; from: 0; to: view._kind === "fade" ? 0 : view.width; duration: view._kind === "fade" ? 0 : AppTheme.slideDuration; easing.type: Easing.BezierSpline; easing.bezierCurve: AppTheme.easeOutCubic }
        // The entrance run backwards: opacity easeOut(1 - t), which is the ease-in curve from 1 to 0.
        NumberAnimation { property: "opacity"; from: 1; to: view._kind === "fade" ? 0 : 1; duration: view._kind === "fade" ? AppTheme.fadeOutDuration : 0; easing.type: Easing.BezierSpline; easing.bezierCurve: AppTheme.easeIn }
    }
    replaceEnter: pushEnter
    replaceExit: pushExit
}

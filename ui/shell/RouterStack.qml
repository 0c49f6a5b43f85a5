import QtQuick
import QtQuick.Templates as T
import QtQuick.Window
import Orvex
import Orvex.Kit

// A StackView that follows one of the router's stacks (a list of page entries). A new entry on
// top is pushed, a shorter list pops, anything else replaces the stack. Pages come in two kinds:
// "slide" (in from the right edge over the page below) and "fade" (220 ms in, 180 ms out).
T.StackView {
    id: view
    property var entries: []
    property var _keys: []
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

    function _push(entry, op) {
        return view.push(pageComponent, { entry: entry }, op)
    }

    function _sync(initial) {
        const next = entries ? entries : []
        const nextKeys = next.map((e) => e.key)
        const old = _keys
        // The first pages of an empty stack (a tab opened for the first time) appear as they are:
        // whatever brought the stack on screen has its own transition.
        if (old.length === 0) initial = true
        let common = 0
        while (common < old.length && common < nextKeys.length && old[common] === nextKeys[common]) ++common
        if (common === old.length && nextKeys.length === common + 1 && !initial) {
            _kind = next[common].kind
            // Indexed by stack depth: the first push over pages that came without one must still
            // land at its own depth.
            const before = _focusBefore.slice(0, common)
            while (before.length < common) before.push(null)
            _focusBefore = before.concat([view.Window.activeFocusItem])
            _push(next[common], T.StackView.PushTransition)
        } else if (common === nextKeys.length && common > 0 && old.length > common) {
            _kind = view.currentItem && view.currentItem.entry ? view.currentItem.entry.kind : "slide"
            view.pop(view.get(common - 1), T.StackView.PopTransition)
            const before = _focusBefore[common]
            _focusBefore = _focusBefore.slice(0, common)
            _focusAfterPop = before || null
        } else if (common !== old.length || common !== nextKeys.length) {
            _focusBefore = _focusBefore.slice(0, common)
            if (next.length === 0) {
                view.clear(T.StackView.Immediate)
            } else if (next.length === 1 && !initial && old.length > 0) {
                _kind = next[0].kind
                view.replace(null, pageComponent, { entry: next[0] }, T.StackView.ReplaceTransition)
            } else {
                view.clear(T.StackView.Immediate)
                for (let i = 0; i < next.length; ++i) {
                    _kind = next[i].kind
                    const animate = !initial && i === next.length - 1
                    _push(next[i], animate ? T.StackView.PushTransition : T.StackView.Immediate)
                }
            }
        }
        _keys = nextKeys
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

import QtQuick
import QtQuick.Templates as T
import QtQuick.Window
import Orvex.Kit

// A modal bottom sheet: frosted panel with rounded top corners over a dark barrier, a drag
// handle, a centred title and the content in a scroll area. Opened by CosmicSheets.showCosmicSheet.
// Tapping the barrier, Escape or dragging the handle down closes it with no value.
T.Popup {
    id: sheet
    property string title: ""
    property Component contentComponent: null
    property Item contentItemToShow: null
    property var result: undefined
    // The toolkit's default limit for a modal bottom sheet's height.
    property real maxHeightFraction: 9 / 16
    // The on-screen keyboard's height, in the window's units.
    readonly property real keyboardInset: {
        const im = Qt.inputMethod
        return im && im.keyboardRectangle ? im.keyboardRectangle.height / Screen.devicePixelRatio : 0
    }
    readonly property Flickable scroller: body.scroller
    signal finished(var value)
    readonly property ModalFocus modalFocus: ModalFocus { popup: sheet; title: sheet.title }

    function closeWith(value) {
        result = value
        close()
    }

    parent: T.Overlay.overlay
    modal: true
    dim: true
    focus: true
    padding: 0
    closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutside
    readonly property real availableWidth_: parent ? parent.width : 0
    readonly property real availableHeight_: parent ? parent.height : 0
    width: Math.min(640, availableWidth_)
    x: (availableWidth_ - width) / 2
    // The panel sits on the bottom edge; it lifts with the on-screen keyboard.
    y: availableHeight_ - height - keyboardInset + body.dragOffset
    height: Math.min(body.implicitHeight, availableHeight_ * maxHeightFraction)

    T.Overlay.modal: Rectangle { color: AppTheme.at("black", 0.55) }

    enter: Transition {
        NumberAnimation { property: "y"; from: sheet.availableHeight_; duration: 250; easing.type: Easing.BezierSpline; easing.bezierCurve: AppTheme.easeOutCubic }
    }
    exit: Transition {
        NumberAnimation { property: "y"; to: sheet.availableHeight_; duration: 200; easing.type: Easing.BezierSpline; easing.bezierCurve: AppTheme.easeIn }
    }

    onClosed: {
        finished(result)
        destroy()
    }

    background: Item {
        Frosted {
            anchors.fill: parent
            radius: AppTheme.sheetRadius
            bottomRadius: 0
            blur: 24
        }
        // Fill with only the top corners rounded.
        Item {
            anchors.fill: parent
            clip: true
            Rectangle {
                width: parent.width
                height: parent.height + 34
                radius: AppTheme.sheetRadius
                color: AppTheme.at(AppTheme.surface, 0.72)
            }
        }
        // Hairline along the rounded top edge.
        Item {
            width: parent.width
            height: 35
            clip: true
            Rectangle {
                width: parent.width
                height: 80
                radius: AppTheme.sheetRadius
                color: "transparent"
                border.width: 1
                border.color: AppTheme.at("white", 0.16)
            }
        }
    }

    readonly property CosmicSheetBody body: CosmicSheetBody {
        title: sheet.title
        contentComponent: sheet.contentComponent
        contentItemToShow: sheet.contentItemToShow
        onDismissRequested: sheet.close()
    }
    contentItem: body
}

import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Orvex

// A modal bottom sheet: frosted panel with rounded top corners over a dark barrier, a drag
// handle, a centred title and the content in a scroll area. Opened by CosmicSheets.showCosmicSheet.
// Tapping the barrier, Escape or dragging the handle down closes it with no value.
Popup {
    id: sheet
    property string title: ""
    property Component contentComponent: null
    property Item contentItemToShow: null
    property var result: undefined
    // The toolkit's default limit for a modal bottom sheet's height.
    property real maxHeightFraction: 9 / 16
    readonly property real keyboardInset: Qt.inputMethod.visible ? Qt.inputMethod.keyboardRectangle.height / Screen.devicePixelRatio : 0
    readonly property alias scroller: scroll
    signal finished(var value)

    function closeWith(value) {
        result = value
        close()
    }

    parent: Overlay.overlay
    modal: true
    dim: true
    focus: true
    padding: 0
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    readonly property real availableWidth_: parent ? parent.width : 0
    readonly property real availableHeight_: parent ? parent.height : 0
    width: Math.min(640, availableWidth_)
    x: (availableWidth_ - width) / 2
    // The panel sits on the bottom edge; it lifts with the on-screen keyboard.
    y: availableHeight_ - height - keyboardInset + drag.offset
    height: Math.min(column.implicitHeight, availableHeight_ * maxHeightFraction)

    Overlay.modal: Rectangle { color: AppTheme.at("black", 0.55) }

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
            radius: 34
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
                radius: 34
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
                radius: 34
                color: "transparent"
                border.width: 1
                border.color: AppTheme.at("white", 0.16)
            }
        }
    }

    contentItem: Item {
        implicitHeight: column.implicitHeight
        Item {
            id: column
            width: parent.width
            height: parent.height
            readonly property real headerHeight: 10 + 5 + 14 + titleText.implicitHeight
            implicitHeight: headerHeight + scroll.contentHeight + scroll.topMargin + scroll.bottomMargin

            Item {
                id: handleArea
                width: parent.width
                height: column.headerHeight
                DragHandler {
                    id: drag
                    property real offset: active ? Math.max(0, translation.y) : 0
                    target: null
                    yAxis.enabled: true
                    xAxis.enabled: false
                    onActiveChanged: if (!active && translation.y > 80) sheet.close()
                }
                Rectangle {
                    y: 10
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 36
                    height: 5
                    radius: 2.5
                    color: AppTheme.at("white", 0.25)
                }
                Text {
                    id: titleText
                    y: 29
                    width: parent.width - 40
                    anchors.horizontalCenter: parent.horizontalCenter
                    horizontalAlignment: Text.AlignHCenter
                    text: sheet.title
                    color: AppTheme.textColor
                    font.family: AppTheme.fontFamily
                    font.pixelSize: 17
                    font.weight: Font.DemiBold
                    font.letterSpacing: -0.4
                    elide: Text.ElideRight
                }
            }
            Flickable {
                id: scroll
                y: column.headerHeight
                width: parent.width
                height: sheet.height - column.headerHeight
                clip: true
                topMargin: 16
                bottomMargin: 20
                leftMargin: 20
                rightMargin: 20
                contentWidth: width - 40
                contentHeight: holder.implicitHeight
                flickableDirection: Flickable.VerticalFlick
                boundsBehavior: Flickable.DragAndOvershootBounds
                Item {
                    id: holder
                    width: scroll.contentWidth
                    implicitHeight: childrenRect.height
                    Loader {
                        id: loader
                        width: parent.width
                        sourceComponent: sheet.contentComponent
                    }
                }
                Component.onCompleted: {
                    if (sheet.contentItemToShow) {
                        sheet.contentItemToShow.parent = holder
                        sheet.contentItemToShow.width = Qt.binding(() => holder.width)
                    }
                }
            }
        }
    }
}

import QtQuick
import Orvex.Kit

// The inside of a CosmicSheet: 10 of space, the drag handle, 14 of space, the title, then the
// content in a scroll area (padding 20/16/20/20) that bounces at its ends and always scrolls.
// It asks for only the height it needs; taller content scrolls inside the sheet.
Item {
    id: body
    property string title: ""
    property Component contentComponent: null
    property Item contentItemToShow: null
    signal dismissRequested()
    readonly property Flickable scroller: scroll
    readonly property real dragOffset: drag.active ? Math.max(0, drag.translation.y) : 0
    readonly property real headerHeight: 10 + 5 + 14 + titleText.implicitHeight

    implicitHeight: headerHeight + scroll.contentHeight + scroll.topMargin + scroll.bottomMargin
    // The sheet as a screen reader meets it: a dialog named by its title that holds its controls.
    Accessible.role: Accessible.Dialog
    Accessible.name: title

    Item {
        id: handleArea
        width: parent.width
        height: body.headerHeight
        DragHandler {
            id: drag
            target: null
            xAxis.enabled: false
            onActiveChanged: if (!active && translation.y > 80) body.dismissRequested()
        }
        Rectangle {
            y: 10
            anchors.horizontalCenter: parent.horizontalCenter
            width: 36
            height: 5
            radius: AppTheme.radiusGrabber
            color: AppTheme.at("white", 0.25)
        }
        AppText {
            id: titleText
            y: 29
            width: parent.width - 40
            anchors.horizontalCenter: parent.horizontalCenter
            horizontalAlignment: Text.AlignHCenter
            text: body.title
            color: AppTheme.textColor
            font.family: AppTheme.fontFamily
            font.pixelSize: AppTheme.text2xl
            font.weight: Font.DemiBold
            font.letterSpacing: -0.4
            elide: Text.ElideRight
            Accessible.ignored: true
        }
    }
    Flickable {
        id: scroll
        y: body.headerHeight
        width: parent.width
        height: parent.height - body.headerHeight
        clip: true
        topMargin: AppTheme.spaceXl
        bottomMargin: AppTheme.space2xl
        leftMargin: AppTheme.space2xl
        rightMargin: AppTheme.space2xl
        contentWidth: width - 40
        contentHeight: holder.implicitHeight
        flickableDirection: Flickable.VerticalFlick
        boundsBehavior: Flickable.DragAndOvershootBounds
        Item {
            id: holder
            width: scroll.contentWidth
            implicitHeight: childrenRect.height
            // The rows are drawn once into a layer of their own and redrawn only when one of them
            // changes: a frame in which only a meteor moves behind the sheet, or the sheet only
            // scrolls, draws them as one picture. (A layer on the window's overlay did the same,
            // but took the wheel from the sheet; this one lies inside the scroll area.)
            layer.enabled: true
            Loader {
                width: parent.width
                sourceComponent: body.contentComponent
            }
        }
        Component.onCompleted: {
            const shown = body.contentItemToShow
            if (shown) {
                shown.parent = holder
                shown.width = Qt.binding(() => holder.width)
            }
        }
    }
}

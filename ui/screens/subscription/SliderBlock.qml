import QtQuick
import QtQuick.Controls.Basic
import Orvex

// A caption, the slider, and its minimum, current and maximum labels under it. The slider shows
// `value` clamped into its range and reports where the user moved it.
Column {
    id: root
    property string caption: ""
    property real from: 0
    property real to: 1
    property int steps: 1
    property real value: 0
    property string minLabel: ""
    property string maxLabel: ""
    property string valueLabel: ""
    signal moved(real position)

    spacing: 2

    Caption {
        width: root.width
        text: root.caption
    }
    Slider {
        id: slider
        objectName: root.objectName + "Control"
        width: root.width
        height: 36
        from: root.from
        to: Math.max(root.to, root.from)
        stepSize: root.steps > 0 ? (to - from) / root.steps : 0
        snapMode: Slider.SnapAlways
        value: Math.max(from, Math.min(to, root.value))
        onMoved: root.moved(value)

        background: Item {
            x: slider.leftPadding
            y: slider.topPadding + slider.availableHeight / 2 - height / 2
            width: slider.availableWidth
            height: 4
            Rectangle {
                anchors.fill: parent
                radius: 2
                color: AppTheme.progressTrack
            }
            Rectangle {
                width: slider.visualPosition * parent.width
                height: parent.height
                radius: 2
                color: AppTheme.primary
            }
        }
        handle: Rectangle {
            x: slider.leftPadding + slider.visualPosition * (slider.availableWidth - width)
            y: slider.topPadding + slider.availableHeight / 2 - height / 2
            width: 20
            height: 20
            radius: 10
            color: "white"
            border.width: 3
            border.color: AppTheme.primary
            scale: slider.pressed ? 1.15 : 1
            Behavior on scale { NumberAnimation { duration: 110 } }
        }
    }
    Item {
        width: root.width
        height: valueText.implicitHeight
        AppText {
            anchors.left: parent.left
            text: root.minLabel
            color: AppTheme.muted
            font.family: AppTheme.fontFamily
            font.pixelSize: 11
        }
        AppText {
            id: valueText
            objectName: root.objectName + "Value"
            anchors.horizontalCenter: parent.horizontalCenter
            text: root.valueLabel
            color: AppTheme.textColor
            font.family: AppTheme.fontFamily
            font.pixelSize: 13
            font.weight: Font.DemiBold
        }
        AppText {
            anchors.right: parent.right
            text: root.maxLabel
            color: AppTheme.muted
            font.family: AppTheme.fontFamily
            font.pixelSize: 11
        }
    }
    Item { width: 1; height: 8 }
}

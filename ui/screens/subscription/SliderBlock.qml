import QtQuick
import QtQuick.Templates as T
import Orvex
import Orvex.Kit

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

    spacing: AppTheme.space2xs
    Caption {
        width: root.width
        text: root.caption
    }
    T.Slider {
        id: slider
        objectName: root.objectName + "Control"
        width: root.width
        height: 36
        // The track and the handle stand in by the styled Slider's padding.
        padding: 6
        from: root.from
        to: Math.max(root.to, root.from)
        stepSize: root.steps > 0 ? (to - from) / root.steps : 0
        snapMode: T.Slider.SnapAlways
        value: Math.max(from, Math.min(to, root.value))
        onMoved: root.moved(value)
        Accessible.role: Accessible.Slider
        Accessible.name: root.caption
        Accessible.description: root.valueLabel
        onActiveFocusChanged: if (activeFocus) FocusScroll.reveal(slider)
        // The arrows step (the slider's own); Page Up/Down take a tenth of the range, Home/End the ends.
        Keys.onPressed: (event) => {
            const big = Math.max(1, Math.round(root.steps / 10)) * stepSize
            let next = null
            switch (event.key) {
            case Qt.Key_PageUp: next = value + big; break
            case Qt.Key_PageDown: next = value - big; break
            case Qt.Key_Home: next = from; break
            case Qt.Key_End: next = to; break
            }
            if (next === null) return
            event.accepted = true
            next = Math.max(from, Math.min(to, next))
            if (next !== value) root.moved(next)
        }
        FocusRing {
            radius: AppTheme.radiusLg
            shown: KeyboardFocus.visible && slider.activeFocus
        }

        background: Item {
            x: slider.leftPadding
            y: slider.topPadding + slider.availableHeight / 2 - height / 2
            width: slider.availableWidth
            height: 4
            Rectangle {
                anchors.fill: parent
                radius: AppTheme.radiusTrack
                color: AppTheme.progressTrack
            }
            Rectangle {
                width: slider.visualPosition * parent.width
                height: parent.height
                radius: AppTheme.radiusTrack
                color: AppTheme.primary
            }
        }
        handle: Rectangle {
            x: slider.leftPadding + slider.visualPosition * (slider.availableWidth - width)
            y: slider.topPadding + slider.availableHeight / 2 - height / 2
            width: 20
            height: 20
            radius: AppTheme.radiusControl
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
            font.pixelSize: AppTheme.textTiny
        }
        AppText {
            id: valueText
            objectName: root.objectName + "Value"
            anchors.horizontalCenter: parent.horizontalCenter
            text: root.valueLabel
            color: AppTheme.textColor
            font.family: AppTheme.fontFamily
            font.pixelSize: AppTheme.textSm
            font.weight: Font.DemiBold
        }
        AppText {
            anchors.right: parent.right
            text: root.maxLabel
            color: AppTheme.muted
            font.family: AppTheme.fontFamily
            font.pixelSize: AppTheme.textTiny
        }
    }
    Item { width: 1; height: 8 }
}

import QtQuick
import Orvex 1.0
import Orvex.Kit

// The button in five variants: the pills "primary" (breathing red gradient), "secondary" (glass),
// "danger" (red tint) and "ghost" (a faint glass pill with a small plain label and a light
// haptic tap), and "text" (a dialog's action: its label alone, `strong` in red, on a
// faint highlight while pressed). Without an `action` it is disabled: a pill is drawn at 0.6 with
// its label at 0.4, a text button dims its label; neither answers taps. A text button is also
// disabled by `enabled`, and `busy` shows a spinner in place of its label. Content: `text` and
// an optional `icon`, or any items given as children (icons among them should use `labelColor`).
Item {
    id: root
    property var action: null
    property string variant: "primary"
    property string text: ""
    property string icon: ""
    property bool expand: false
    property bool strong: false
    property bool busy: false
    // What a screen reader calls it; the label, unless the button shows only an icon.
    property string accessibleName: text
    default property alias content: custom.data
    readonly property bool active: typeof action === "function"
    readonly property bool pressed: area.pressed
    readonly property bool isText: variant === "text"
    readonly property bool isGhost: variant === "ghost"
    readonly property color variantColor: variant === "danger" ? AppTheme.dangerText : variant === "secondary" ? AppTheme.secondaryText : AppTheme.textColor
    readonly property color labelColor: isGhost ? AppTheme.at("white", 0.85) : isText ? (!active || !enabled ? AppTheme.at("white", 0.3) : strong ? AppTheme.primary : AppTheme.textColor)
                                               : active ? variantColor : AppTheme.at(variantColor, 0.4)
    // The breathing value b: 0 to 1 and back over 2 x 2.8 s, 0.5 when not animating.
    property real breathValue: 0.5
    readonly property real b: breathing.running ? breathValue : 0.5
    readonly property bool breathingActive: breathing.running
    signal tapped()

    implicitHeight: isText ? 40 : isGhost ? 44 : 48
    // From the label's own width: the row's follows the button's, which would make a loop.
    implicitWidth: expand && parent ? parent.width
                 : isText ? Math.max(72, label.implicitWidth + 28)
                 : isGhost ? label.implicitWidth + 40
                 : Math.max(height, label.implicitWidth + (icon !== "" ? 26 : 0) + custom.implicitWidth + 32)
    opacity: active || isText ? 1 : 0.6

    SequentialAnimation {
        id: breathing
        running: root.variant === "primary" && OrvexMotion.live && root.visible
        loops: Animation.Infinite
        onRunningChanged: if (!running) root.breathValue = 0.5
        NumberAnimation { target: root; property: "breathValue"; from: 0; to: 1; duration: 2800; easing.type: Easing.BezierSpline; easing.bezierCurve: AppTheme.easeInOut }
        NumberAnimation { target: root; property: "breathValue"; from: 1; to: 0; duration: 2800; easing.type: Easing.BezierSpline; easing.bezierCurve: AppTheme.easeInOut }
    }

    Item {
        id: body
        anchors.fill: parent
        PressFeel {
            target: body
            pressed: area.pressed
            pressedScale: root.isText ? 1 : root.isGhost ? 0.96 : 0.97
            pressedOpacity: root.isText || root.isGhost ? 1 : 0.85
            opacityPressDuration: 120
        }

        BoxShadow {
            visible: root.variant === "primary"
            anchors.centerIn: parent
            width: parent.width
            height: parent.height
            radius: height / 2
            color: AppTheme.at(AppTheme.primary, 0.28 + 0.18 * root.b)
            blur: 12 + 10 * root.b
        }
        // The primary fill and its breathing border in one shader quad.
        GradientBox {
            visible: root.variant === "primary"
            anchors.fill: parent
            radius: height / 2
            color0: AppTheme.buttonFillTop
            color1: AppTheme.buttonFillMiddle
            color2: AppTheme.buttonFillBottom
            stop1: 0.58
            borderWidth: 1
            borderColor: AppTheme.at(AppTheme.primary, 0.3 + 0.16 * root.b)
        }
        Rectangle {
            visible: root.variant !== "primary"
            anchors.fill: parent
            radius: root.isText ? AppTheme.radiusLg : height / 2
            color: root.isText ? (area.pressed ? AppTheme.at("white", 0.1) : "transparent")
                 : root.isGhost ? AppTheme.at("white", 0.04)
                 : root.variant === "secondary" ? AppTheme.at("white", 0.035) : AppTheme.at(AppTheme.primary, 0.15)
            border.width: root.isText ? 0 : 1
            border.color: root.isGhost ? AppTheme.at("white", 0.15)
                        : root.variant === "secondary" ? AppTheme.at("white", 0.1) : AppTheme.at(AppTheme.primary, 0.4)
        }
        InkRipple {
            id: ink
            visible: !root.isText
            anchors.fill: parent
            radius: height / 2
            highlightColor: AppTheme.at("white", 0.06)
            splashColor: AppTheme.at("white", 0.22)
        }
        Row {
            id: labelRow
            anchors.centerIn: parent
            spacing: AppTheme.spaceSm
            Icon {
                visible: root.icon !== ""
                name: root.icon
                size: 18
                color: root.labelColor
                anchors.verticalCenter: parent.verticalCenter
            }
            AppText {
                id: label
                visible: root.text !== "" && !root.busy
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, root.width - (root.isText ? 28 : root.isGhost ? 40 : 32) - (root.icon !== "" ? 26 : 0) - custom.width)
                text: root.text
                Accessible.ignored: true
                color: root.labelColor
                font.family: root.isText || root.isGhost ? AppTheme.fontFamily : AppTheme.displayFamily
                font.pixelSize: root.isGhost ? AppTheme.textSm : AppTheme.textMd
                font.weight: root.isGhost || (root.isText && !root.strong) ? Font.Medium : Font.Bold
                font.letterSpacing: root.isText ? 0 : root.isGhost ? -0.13 : 3.2
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 8
                elide: Text.ElideNone
                horizontalAlignment: Text.AlignHCenter
            }
            Item {
                id: custom
                // A text or ghost button's label stands alone in the middle.
                visible: !(root.isText || root.isGhost) || children.length > 0
                implicitWidth: childrenRect.width
                implicitHeight: childrenRect.height
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }

    Loader {
        anchors.centerIn: parent
        active: root.busy
        sourceComponent: Spinner { size: 16 }
    }

    MouseArea {
        id: area
        anchors.fill: parent
        enabled: root.active
        cursorShape: Qt.PointingHandCursor
        onPressed: (mouse) => ink.press(mouse.x, mouse.y)
        onReleased: ink.release()
        onCanceled: ink.release()
        onClicked: root.activate()
    }
    FocusTarget {
        objectName: root.objectName !== "" ? root.objectName + "Focus" : ""
        name: root.accessibleName
        active: root.active
        radius: root.isText ? AppTheme.radiusLg : height / 2
        onActivated: root.activate()
    }

    function activate() {
        if (root.isGhost) Haptics.lightImpact()
        root.tapped()
        AppTheme.invoke(root.action)
    }
}

import QtQuick
import Orvex 1.0
import Orvex.Kit

// The buy/activate button: full width, 48 high, deep red gradient with an inner shade and a top
// highlight. Without an `action` it is drawn at 0.6 and not tappable. A tap gives a medium
// haptic impact, then the action.
Item {
    id: root
    property var action: null
    property string text: ""
    property string icon: ""
    property string accessibleName: text
    default property alias content: custom.data
    readonly property bool active: typeof action === "function"
    readonly property color labelColor: active ? "white" : AppTheme.at("white", 0.4)
    signal tapped()

    implicitHeight: 48
    implicitWidth: parent ? parent.width : 320
    opacity: active ? 1 : 0.6

    Item {
        id: body
        anchors.fill: parent
        PressFeel {
            target: body
            pressed: area.pressed
        }
        BoxShadow {
            anchors.centerIn: parent
            width: parent.width
            height: parent.height
            radius: AppTheme.radius2xl
            color: AppTheme.at(AppTheme.primary, 0.3)
            blur: 18
        }
        GradientBox {
            anchors.fill: parent
            radius: AppTheme.radius2xl
            color0: AppTheme.buttonFillTop
            color1: AppTheme.buttonFillMiddle
            color2: AppTheme.buttonFillBottom
            stop1: 0.58
        }
        GradientBox {
            anchors.fill: parent
            anchors.margins: AppTheme.spaceHair
            radius: AppTheme.radiusPanelInset
            color0: AppTheme.buttonSheenTop
            color1: AppTheme.buttonSheenBottom
            stop1: 1
            start: Qt.point(0, 0)
            end: Qt.point(0, height)
        }
        Rectangle {
            anchors.fill: parent
            radius: AppTheme.radius2xl
            color: "transparent"
            border.width: 1
            border.color: AppTheme.at(AppTheme.primary, 0.35)
        }
        Rectangle {
            x: parent.width * 0.14
            width: parent.width * 0.72
            height: 1
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: "transparent" }
                GradientStop { position: 0.5; color: AppTheme.at("white", 0.4) }
                GradientStop { position: 1; color: "transparent" }
            }
        }
        InkRipple {
            id: ink
            anchors.fill: parent
            radius: AppTheme.radius2xl
            highlightColor: AppTheme.at("white", 0.04)
            splashColor: AppTheme.at("white", 0.12)
        }
        Row {
            anchors.centerIn: parent
            spacing: AppTheme.spaceSm
            width: Math.min(implicitWidth, parent.width - 24)
            Icon {
                visible: root.icon !== ""
                name: root.icon
                size: 16
                color: root.labelColor
                anchors.verticalCenter: parent.verticalCenter
            }
            AppText {
                visible: root.text !== ""
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, root.width - 24 - (root.icon !== "" ? 24 : 0))
                text: root.text
                Accessible.ignored: true
                color: root.labelColor
                font.family: AppTheme.fontFamily
                font.pointSize: AppTheme.px(AppTheme.textButton)
                font.weight: Font.DemiBold
                font.letterSpacing: 3.0
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 7
                horizontalAlignment: Text.AlignHCenter
            }
            Item {
                id: custom
                implicitWidth: childrenRect.width
                implicitHeight: childrenRect.height
                anchors.verticalCenter: parent.verticalCenter
            }
        }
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
        name: root.accessibleName
        active: root.active
        radius: AppTheme.radius2xl
        onActivated: root.activate()
    }

    function activate() {
        Haptics.mediumImpact()
        root.tapped()
        AppTheme.invoke(root.action)
    }
}

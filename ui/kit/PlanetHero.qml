import QtQuick
import QtQuick.Window
import Orvex 1.0
import Orvex.Kit

// The connect control: the planet with its glows and aura, dimmed while not connected, a power
// symbol over it, a swell whenever `connected` changes, and the press feel when an `action` is
// given (without one it shows no press feedback and ignores taps). Square; sized by its parent.
Item {
    id: root
    property var action: null
    property bool connected: false
    // What a screen reader hears: the action, then the state (the home gives its status line).
    property string accessibleName: connected ? Tr.t("home.disconnect") : Tr.t("home.connect")
    property string accessibleState: connected ? Tr.t("home.connected") : Tr.t("home.disconnected")
    readonly property bool active: typeof action === "function"
    readonly property bool pressed: area.pressed
    readonly property real side: Math.min(width, height)
    // The pictures are decoded at the size they are drawn, in device pixels, and drawn once into
    // the art's layer: no mip levels are needed. In whole steps of 64, so that a window being
    // resized decodes them again only now and then.
    readonly property int decoded: Math.max(64, Math.ceil(side * Math.max(1, Screen.devicePixelRatio) / 64) * 64)
    readonly property int aura: Math.max(64, Math.ceil(side * 1.3 * Math.max(1, Screen.devicePixelRatio) / 64) * 64)
    // 0 to 1 over 600 ms after each change of `connected`.
    property real pulse: 0
    signal tapped()

    implicitWidth: 260
    implicitHeight: 260

    onConnectedChanged: if (OrvexMotion.enabled) pulseAnim.restart()
    NumberAnimation {
        id: pulseAnim
        target: root
        property: "pulse"
        from: 0
        to: 1
        duration: 600
    }

    Item {
        id: swell
        anchors.centerIn: parent
        width: root.side
        height: root.side
        scale: 1 + 0.045 * Math.sin(Math.PI * root.pulse)

        Item {
            id: pressable
            anchors.fill: parent
            PressFeel {
                target: pressable
                pressed: area.pressed && root.active
            }

            // The glows, the aura, the planet and the symbol change only when `connected` does:
            // drawn once into a layer, the page around them redraws one picture, not seven
            // overlapping fills, whenever anything else on it changes. Sized to the widest glow.
            Item {
                id: art
                anchors.centerIn: parent
                width: root.side * 1.48
                height: width
                layer.enabled: true
                layer.smooth: true

                RadialGlow {
                    anchors.centerIn: parent
                    width: root.side * 1.18
                    height: width
                    color0: AppTheme.planetGlowCore
                    color1: AppTheme.planetGlowRed
                    color2: AppTheme.clearRed
                    stop1: 0.42
                    stop2: 0.64
                }
                RadialGlow {
                    anchors.centerIn: parent
                    width: root.side * 1.48
                    height: width
                    color0: AppTheme.planetHalo
                    color1: AppTheme.clearWhite
                    stop1: 0.58
                }
                Image {
                    anchors.centerIn: parent
                    width: root.side * 1.3
                    height: width
                    source: "qrc:/assets/planet-aura.png"
                    fillMode: Image.PreserveAspectFit
                    smooth: true
                    sourceSize.width: root.aura
                    sourceSize.height: root.aura
                    opacity: root.connected ? 1 : 0
                    Behavior on opacity { NumberAnimation { duration: 600; easing.type: Easing.BezierSpline; easing.bezierCurve: AppTheme.easeInOutCubic } }
                }

                // The planet on its own layer, softened at the edge.
                Item {
                    id: planet
                    anchors.centerIn: parent
                    width: root.side
                    height: root.side
                    layer.enabled: true
                    layer.smooth: true
                    layer.effect: ShaderEffect {
                        fragmentShader: "qrc:/assets/shaders/edge_feather.frag.qsb"
                    }
                    Image {
                        anchors.fill: parent
                        source: "qrc:/assets/planet-loop-poster.jpg"
                        fillMode: Image.PreserveAspectCrop
                        smooth: true
                        sourceSize.width: root.decoded
                        sourceSize.height: root.decoded
                    }
                    Rectangle {
                        anchors.fill: parent
                        color: "black"
                        opacity: root.connected ? 0 : 0.42
                        Behavior on opacity { NumberAnimation { duration: 600; easing.type: Easing.BezierSpline; easing.bezierCurve: AppTheme.easeInOutCubic } }
                    }
                    GradientBox {
                        anchors.fill: parent
                        color0: AppTheme.planetSheen
                        color1: AppTheme.clearWhite
                        color2: AppTheme.planetSheenRed
                        stop1: 0.55
                    }
                }

                RadialGlow {
                    anchors.centerIn: parent
                    width: root.side
                    height: width
                    color0: AppTheme.planetShade
                    color1: AppTheme.clearBlack
                    stop1: 0.62
                }

                BoxShadow {
                    anchors.centerIn: parent
                    width: 64 + (root.connected ? 8 : 0)
                    height: width
                    radius: width / 2
                    color: root.connected ? AppTheme.powerGlowOn : AppTheme.powerGlowOff
                    blur: root.connected ? 44 : 22
                    Behavior on color { ColorAnimation { duration: 600; easing.type: Easing.BezierSpline; easing.bezierCurve: AppTheme.easeInOutCubic } }
                    Behavior on blur { NumberAnimation { duration: 600; easing.type: Easing.BezierSpline; easing.bezierCurve: AppTheme.easeInOutCubic } }
                    Behavior on width { NumberAnimation { duration: 600; easing.type: Easing.BezierSpline; easing.bezierCurve: AppTheme.easeInOutCubic } }
                }
                TextGlow {
                    x: power.x
                    y: power.y
                    width: power.width
                    height: power.height
                    source: power
                    color: root.connected ? AppTheme.powerTextGlowOn : AppTheme.powerTextGlowOff
                    blur: root.connected ? 26 : 14
                    Behavior on color { ColorAnimation { duration: 600; easing.type: Easing.BezierSpline; easing.bezierCurve: AppTheme.easeInOutCubic } }
                }
                Icon {
                    id: power
                    anchors.centerIn: parent
                    name: "power_settings_new"
                    size: 64
                    color: root.connected ? AppTheme.primary : AppTheme.at("white", 0.92)
                    Behavior on color { ColorAnimation { duration: 600; easing.type: Easing.BezierSpline; easing.bezierCurve: AppTheme.easeInOutCubic } }
                }
            }
        }
    }

    MouseArea {
        id: area
        anchors.centerIn: parent
        width: root.side
        height: root.side
        enabled: root.active
        cursorShape: Qt.PointingHandCursor
        onClicked: root.activate()
    }
    Item {
        anchors.centerIn: parent
        width: root.side
        height: root.side
        FocusTarget {
            objectName: root.objectName !== "" ? root.objectName + "Focus" : ""
            name: root.accessibleName
            description: root.accessibleState
            active: root.active
            radius: width / 2
            onActivated: root.activate()
        }
    }

    function activate() {
        Haptics.mediumImpact()
        root.tapped()
        AppTheme.invoke(root.action)
    }
}

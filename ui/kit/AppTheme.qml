pragma Singleton
import QtQuick

// The one look of the client: palette, font families, text styles, radii and the press feel.
QtObject {
    id: theme

    // Palette
    readonly property color primary: "#FFFF1A1A"       // brand red
    readonly property color secondary: "#FF8A001A"     // deep crimson
    readonly property color surface: "#FF0A0A0F"       // near-black
    readonly property color textColor: "#FFFFF7F7"     // warm white
    readonly property color textOnPrimary: "#FFFFF7F7"
    readonly property color muted: "#FFAAA0A6"
    readonly property color error: "#FFFF5252"
    readonly property color switchThumbOn: "#FFFFD9E1"
    readonly property color snackBar: "#FF1A0008"
    readonly property color success: "#FF22C55E"

    // A colour "at" an opacity: at("#FF1A1A", 0.35)
    function at(c, opacity) {
        const col = Qt.color(c)
        return Qt.rgba(col.r, col.g, col.b, col.a * opacity)
    }

    // Fractional pixel sizes go through point sizes (96 logical dpi: 1 px = 0.75 pt).
    function px(pixels) {
        return pixels * 0.75
    }

    // Font families, as the shipped files name them.
    readonly property string fontFamily: "Inter"
    readonly property string displayFamily: "Rajdhani"
    readonly property string serifFamily: "Instrument Serif"
    readonly property string iconFamily: "Material Icons"

    // Text styles
    readonly property font headlineLarge: Qt.font({ family: displayFamily, pixelSize: 34, weight: Font.Bold, letterSpacing: -0.6 })
    readonly property real headlineLargeLineHeight: 1.1
    readonly property font titleLarge: Qt.font({ family: fontFamily, pixelSize: 17, weight: Font.DemiBold, letterSpacing: -0.4 })
    readonly property font titleMedium: Qt.font({ family: fontFamily, pixelSize: 16, weight: Font.DemiBold, letterSpacing: -0.2 })
    readonly property font bodyLarge: Qt.font({ family: fontFamily, pixelSize: 16, weight: Font.Normal })
    readonly property font bodyMedium: Qt.font({ family: fontFamily, pixelSize: 14, weight: Font.Normal })
    readonly property font bodySmall: Qt.font({ family: fontFamily, pixelSize: 12, weight: Font.Normal })
    readonly property real bodyLineHeight: 1.35
    readonly property real bodySmallLineHeight: 1.3
    // The small headline of the splash's name; the toolkit's 24 px headline.
    readonly property font headlineSmall: Qt.font({ family: fontFamily, pixelSize: 24, weight: Font.Normal })
    readonly property color bodyMediumColor: muted
    readonly property color bodySmallColor: muted

    // Radii
    readonly property real buttonRadius: 14
    readonly property real fieldRadius: 14
    readonly property real cardRadius: 28
    readonly property real pillRadius: 999

    // Controls
    readonly property color switchTrackOn: at(primary, 0.55)
    readonly property color switchTrackOff: at("white", 0.12)
    readonly property color switchThumbOff: at("white", 0.54)
    readonly property color progressTrack: at("white", 0.08)
    readonly property color fieldFill: at("white", 0.05)
    readonly property color fieldBorder: at("white", 0.1)

    // The press feel: shrink quickly while held, spring back with a slight overshoot.
    readonly property int pressDuration: 110
    readonly property int releaseDuration: 420
    // Curves as cubic Béziers (use with easing.type: Easing.BezierSpline).
    readonly property var easeOut: [0.0, 0.0, 0.58, 1.0, 1, 1]
    readonly property var easeIn: [0.42, 0.0, 1.0, 1.0, 1, 1]
    readonly property var easeInOut: [0.42, 0.0, 0.58, 1.0, 1, 1]
    readonly property var easeOutBack: [0.175, 0.885, 0.32, 1.275, 1, 1]
    readonly property var easeOutCubic: [0.215, 0.61, 0.355, 1.0, 1, 1]
    readonly property var easeInOutCubic: [0.645, 0.045, 0.355, 1.0, 1, 1]
    readonly property int staggerStep: 40
    readonly property int entranceDuration: 380

    // Page transitions
    readonly property int fadeInDuration: 220
    readonly property int fadeOutDuration: 180
    readonly property int slideDuration: 300

    component GlassDecoration: QtObject {
        readonly property color color: "#660A0A0F"
        readonly property color borderColor: "#1AFFFFFF"
        readonly property real borderWidth: 1
        readonly property real radius: 999
    }

    // Decoration of pill-shaped glass controls: near-black at 0.4, a 1 px border of white at 0.1,
    // fully rounded ends.
    readonly property GlassDecoration glassCard: GlassDecoration {}

    // Calls `action` when it is a function: the optional tap actions of the controls.
    function invoke(action) {
        if (typeof action === "function") action()
    }

    // A one-element glow: brand red at `opacity` with blur radius `blur` and no offset.
    function redGlow(opacity, blur) {
        return [{ color: at(primary, opacity), blur: blur, spread: 0, offsetX: 0, offsetY: 0 }]
    }
}

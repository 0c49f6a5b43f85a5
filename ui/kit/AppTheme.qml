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
    readonly property color brightRed: "#FFFF4040"     // figures and marks on the glass
    readonly property color softRed: "#FFFF5C5C"       // a failed notice, the featured tier
    readonly property color telegramBlue: "#FF54A9EB"
    readonly property color windowColor: "#05030A"     // behind the sky
    readonly property color dialogSurface: "#FF141018"
    readonly property color dangerText: "#FFFEE2E2"
    readonly property color secondaryText: "#FFD6D3D1"
    readonly property color focusRingHalo: "#E6050307"
    readonly property color clearRed: "#00FF1A1A"
    readonly property color clearWhite: "#00FFFFFF"
    readonly property color clearBlack: "#00000000"
    // The filled buttons: a red-to-crimson body under a dark sheen.
    readonly property color buttonFillTop: "#F5B30000"
    readonly property color buttonFillMiddle: "#EB8A001A"
    readonly property color buttonFillBottom: "#EB1A0008"
    readonly property color buttonSheenTop: "#38300808"
    readonly property color buttonSheenBottom: "#59080808"
    // The tab bar's glass and its selection mark.
    readonly property color tabBarTop: "#B8140A10"
    readonly property color tabBarBottom: "#E0050307"
    readonly property color tabIndicatorEdge: "#33FF1A1A"
    readonly property color tabIndicatorCentre: "#E6FF1A1A"
    // The planet: its glows, sheen and shade, and the power mark's glow off and on.
    readonly property color planetGlowCore: "#30FFF2F2"
    readonly property color planetGlowRed: "#2BFF1A1A"
    readonly property color planetHalo: "#17FFFFFF"
    readonly property color planetSheen: "#16FFFFFF"
    readonly property color planetSheenRed: "#0AFF1A1A"
    readonly property color planetShade: "#66000000"
    readonly property color powerGlowOn: "#85FF1A1A"
    readonly property color powerGlowOff: "#55000000"
    readonly property color powerTextGlowOn: "#B3FF1A1A"
    readonly property color powerTextGlowOff: "#8C000000"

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

    // Type scale, in pixels. Neighbouring steps differ by as little as one pixel: each is a size
    // the screens were drawn with.
    readonly property int textNano: 8
    readonly property int textMicro: 10
    readonly property int textTiny: 11
    readonly property int textXs: 12
    readonly property int textSm: 13
    readonly property int textMd: 14
    readonly property int textLg: 15
    readonly property int textXl: 16
    readonly property int text2xl: 17
    readonly property int text3xl: 18
    readonly property int text4xl: 19
    readonly property int text5xl: 20
    readonly property int text6xl: 22
    readonly property int text7xl: 24
    readonly property int text8xl: 26
    readonly property int displayXs: 28
    readonly property int displaySm: 30
    readonly property int displayMd: 34
    readonly property int displayLg: 40
    // Sizes between the steps, drawn through px(): a picker badge, the tab labels, a status pill,
    // the usage meter, a button's label, reading text.
    readonly property real textBadge: 8.5
    readonly property real textTab: 9.3
    readonly property real textPill: 10.5
    readonly property real textMeter: 11.5
    readonly property real textButton: 12.5
    readonly property real textReading: 14.5

    // Spacing: gaps, margins and paddings. The page's side margin is spaceXl.
    readonly property real spaceHair: 1
    readonly property real space2xs: 2
    readonly property real spaceTight: 3
    readonly property real spaceXs: 4
    readonly property real spaceSnug: 6
    readonly property real spaceNarrow: 7
    readonly property real spaceSm: 8
    readonly property real spaceCompact: 10
    readonly property real spaceMd: 12
    readonly property real spaceLg: 14
    readonly property real spaceXl: 16
    readonly property real spaceRoomy: 18
    readonly property real space2xl: 20
    readonly property real space3xl: 24
    readonly property real pageMargin: spaceXl

    // Text styles
    readonly property font headlineLarge: Qt.font({ family: displayFamily, pixelSize: displayMd, weight: Font.Bold, letterSpacing: -0.6 })
    readonly property real headlineLargeLineHeight: 1.1
    readonly property font titleLarge: Qt.font({ family: fontFamily, pixelSize: text2xl, weight: Font.DemiBold, letterSpacing: -0.4 })
    readonly property font titleMedium: Qt.font({ family: fontFamily, pixelSize: textXl, weight: Font.DemiBold, letterSpacing: -0.2 })
    readonly property font bodyLarge: Qt.font({ family: fontFamily, pixelSize: textXl, weight: Font.Normal })
    readonly property font bodyMedium: Qt.font({ family: fontFamily, pixelSize: textMd, weight: Font.Normal })
    readonly property font bodySmall: Qt.font({ family: fontFamily, pixelSize: textXs, weight: Font.Normal })
    readonly property real bodyLineHeight: 1.35
    readonly property real bodySmallLineHeight: 1.3
    // The small headline of the splash's name; the toolkit's 24 px headline.
    readonly property font headlineSmall: Qt.font({ family: fontFamily, pixelSize: text7xl, weight: Font.Normal })
    readonly property color bodyMediumColor: muted
    readonly property color bodySmallColor: muted

    // Radii
    readonly property real radiusHair: 1
    readonly property real radiusBar: 1.5
    readonly property real radiusTrack: 2
    readonly property real radiusGrabber: 2.5
    readonly property real radiusXs: 3
    readonly property real radiusSm: 4
    readonly property real radiusChip: 6
    readonly property real radiusTick: 7
    readonly property real radiusMd: 8
    readonly property real radiusControl: 10
    readonly property real radiusNotice: 11
    readonly property real radiusLg: 12
    readonly property real buttonRadius: 14
    readonly property real fieldRadius: 14
    readonly property real radiusXl: 16
    readonly property real radiusPanel: 18
    readonly property real radiusPanelInset: 18.4
    readonly property real radius2xl: 20
    readonly property real radiusTabBar: 22.4
    readonly property real radiusPlan: 24
    readonly property real radiusRow: 27.2
    readonly property real cardRadius: 28
    readonly property real sheetRadius: 34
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

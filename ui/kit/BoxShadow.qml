import QtQuick
import Qt5Compat.GraphicalEffects

// A soft shadow or glow around a rounded box (the toolkit's box shadow): colour, blur, spread
// and offset. Drawn as one shader quad without an offscreen pass, so animating it is cheap.
// Place it as a sibling under the box it belongs to and anchor it to the box.
RectangularGlow {
    property real blur: 10
    property real offsetX: 0
    property real offsetY: 0
    property real radius: 0
    glowRadius: blur
    cornerRadius: Math.max(0, radius) + glowRadius
    anchors.horizontalCenterOffset: offsetX
    anchors.verticalCenterOffset: offsetY
}

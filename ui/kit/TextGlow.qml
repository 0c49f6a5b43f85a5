import QtQuick
import Qt5Compat.GraphicalEffects

// A soft shadow behind a glyph or text (no offset), drawn from the source's own shape.
DropShadow {
    property real blur: 10
    horizontalOffset: 0
    verticalOffset: 0
    radius: blur
    samples: Math.min(64, Math.ceil(blur) * 2 + 1)
    spread: 0
    transparentBorder: true
    cached: false
}

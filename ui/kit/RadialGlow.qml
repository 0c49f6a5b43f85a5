import QtQuick
import Qt5Compat.GraphicalEffects

// A radial gradient filling its square; stop positions are fractions of half its side.
RadialGradient {
    horizontalRadius: width / 2
    verticalRadius: height / 2
    cached: true
}

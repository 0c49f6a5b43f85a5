pragma Singleton
import QtQuick

// The shared, blurred copy of the sky that every glass panel looks through. The root's SkyBlur
// fills it in. `skyRect` is where the sky lies in its window and `windowSize` the window's size,
// both in window pixels; they change only when the window is resized.
QtObject {
    property Item sky: null
    property var source: null
    property rect skyRect: Qt.rect(0, 0, 1, 1)
    property size windowSize: Qt.size(1, 1)
    // How many panels the gallery's busy page shows (the rendering benchmark sets it).
    property int benchPanels: 6
}

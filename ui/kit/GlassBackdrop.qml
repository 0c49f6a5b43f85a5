pragma Singleton
import QtQuick

// The shared, blurred copy of the sky that every glass panel looks through. The root's SkyBlur
// fills it in; `frame` counts the sky's ticks so panels follow their own movement once a frame.
QtObject {
    property Item sky: null
    property var source: null
    property int frame: 0
    // How many panels the gallery's busy page shows (the rendering benchmark sets it).
    property int benchPanels: 6
}

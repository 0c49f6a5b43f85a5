pragma Singleton
import QtQuick
import Orvex 1.0

// The application-wide motion switch. The client always animates; the switch exists so that a
// consumer asks one place whether it should.
QtObject {
    property bool enabled: true
    // Whether anything that loops may run now: false while the window is not shown (hidden to the
    // tray, minimised, unmapped), when nobody would see it move. Loops restart when it returns.
    readonly property bool live: enabled && WindowExposure.exposed
}

pragma Singleton
import QtQuick

// The application-wide motion switch. The client always animates; the switch exists so that a
// consumer asks one place whether it should.
QtObject {
    property bool enabled: true
}

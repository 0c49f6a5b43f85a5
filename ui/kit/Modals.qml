pragma Singleton
import QtQuick

// How many sheets and dialogs are open: while any is, the page behind leaves the accessibility
// tree (see ModalFocus).
QtObject {
    property int count: 0
}

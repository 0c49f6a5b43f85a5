import QtQuick
import QtQuick.Window
import Orvex
import Orvex.Kit

Window {
    id: root
    title: "OrvexProxy"
    width: 430
    height: 880
    minimumWidth: 360
    minimumHeight: 640
    // Started by the system at sign-in with a tray to live in: the window waits there until asked for.
    property bool startHidden: false
    visible: !startHidden
    color: AppTheme.windowColor

    // Sheets and dialogs live in the window's overlay, above the pages' layer, drawn straight into
    // the window: a layer on the overlay would cost a window-sized texture with nothing open, and
    // with it a modal popup's Flickable no longer takes the mouse wheel.

    // The sky lies under every route; the pages are transparent and stand on it.
    CosmicSky {
        id: cosmicSky
        anchors.fill: parent
        running: OrvexMotion.enabled

        // While a sheet or dialog is open, the pages leave the accessibility tree.
        AccessibleScope {
            id: content
            anchors.fill: parent
            hidden: Modals.count > 0
            Accessible.role: Accessible.Pane

            RouterStack {
                id: topStack
                anchors.fill: parent
                entries: Router.topStack
            }

            AppText {
                visible: Router.topStack.length === 0 && Router.error !== ""
                anchors.centerIn: parent
                width: parent.width - 48
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: Router.error
                color: AppTheme.error
                font: AppTheme.bodyMedium
            }
        }
    }
    // The glass panels' shared blur: nothing on the splash needs it, so it is built once the
    // first frame is on screen.
    property bool firstFrameShown: false
    Connections {
        target: root
        enabled: !root.firstFrameShown
        function onFrameSwapped() {
            root.firstFrameShown = true
            skyBlur.setSource("qrc:/qt/qml/Orvex/Kit/ui/kit/SkyBlur.qml", { sky: cosmicSky.still })
        }
    }
    Loader {
        id: skyBlur
    }

    // The window's keys. Sheets and dialogs take Escape themselves while open.
    readonly property bool shellShown: Router.topStack.length > 0 && Router.topStack[Router.topStack.length - 1].path === "shell"
    function goBack() {
        if (Modals.count === 0 && Router.canGoBack) Router.pop()
    }
    function switchTab(step) {
        if (Modals.count === 0 && shellShown) Router.goBranch((Router.currentBranch + step + 3) % 3)
    }
    Shortcut {
        sequences: ["Escape", "Alt+Left", "Back"]
        enabled: Modals.count === 0 && Router.canGoBack
        onActivated: root.goBack()
    }
    // Backspace is the text fields' own while one has focus; they take it before a shortcut.
    Shortcut {
        sequence: "Backspace"
        enabled: Modals.count === 0 && Router.canGoBack
        onActivated: root.goBack()
    }
    Shortcut {
        sequence: "Ctrl+Tab"
        enabled: Modals.count === 0 && root.shellShown
        onActivated: root.switchTab(1)
    }
    Shortcut {
        sequences: ["Ctrl+Shift+Tab", "Ctrl+Shift+Backtab", "Ctrl+Backtab"]
        enabled: Modals.count === 0 && root.shellShown
        onActivated: root.switchTab(-1)
    }
    Shortcut {
        sequence: "Ctrl+Q"
        context: Qt.ApplicationShortcut
        onActivated: Qt.quit()
    }
}

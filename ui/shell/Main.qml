import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Orvex

Window {
    id: root
    title: "OrvexProxy"
    width: 430
    height: 880
    minimumWidth: 360
    minimumHeight: 640
    visible: true
    color: "#05030A"

    // Sheets and dialogs live in the window's overlay, above the pages' layer: a layer of their
    // own keeps a frame in which only a meteor moves from drawing an open sheet again.
    Component.onCompleted: Overlay.overlay.layer.enabled = true

    // The sky lies under every route; the pages are transparent and stand on it.
    CosmicSky {
        id: cosmicSky
        anchors.fill: parent
        running: OrvexMotion.enabled

        Item {
            id: content
            anchors.fill: parent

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
    SkyBlur {
        sky: cosmicSky.still
    }
}

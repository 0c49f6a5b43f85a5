import QtQuick
import Orvex
import Orvex.Kit

// While the service changes servers nothing else may be touched.
Rectangle {
    id: overlay
    objectName: "switchingOverlay"
    color: AppTheme.at("black", 0.72)
    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.AllButtons
        onWheel: (wheel) => wheel.accepted = true
    }
    Column {
        anchors.centerIn: parent
        width: parent.width - 64
        spacing: AppTheme.spaceRoomy
        Spinner {
            anchors.horizontalCenter: parent.horizontalCenter
            size: 42
            lineWidth: 3
            sweep: Math.PI * 1.5
            running: overlay.visible
        }
        AppText {
            objectName: "switchingOverlayText"
            width: parent.width
            text: Tr.t("home.switching", [VpnService.switchingTo])
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            color: AppTheme.primary
            font.family: AppTheme.fontFamily
            font.pixelSize: AppTheme.text5xl
            font.weight: Font.ExtraBold
            font.letterSpacing: 1.2
        }
    }
}

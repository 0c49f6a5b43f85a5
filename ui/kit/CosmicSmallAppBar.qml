import QtQuick
import Orvex 1.0
import Orvex.Kit

// The app bar of ordinary screens: centred title, transparent, and the language toggle at the
// right with 12 of margin; a back arrow at the left when the page can go back.
Item {
    id: root
    property string title: ""
    property bool showBack: Router.canGoBack
    signal backRequested()

    implicitHeight: 56
    implicitWidth: 360

    BackButton {
        visible: root.showBack
        anchors.left: parent.left
        anchors.leftMargin: AppTheme.spaceXs
        anchors.verticalCenter: parent.verticalCenter
        onClicked: { root.backRequested(); Router.pop() }
    }
    AppText {
        anchors.centerIn: parent
        width: Math.min(implicitWidth, parent.width - 2 * (toggle.width + 16))
        text: root.title
        font: AppTheme.titleLarge
        color: AppTheme.textColor
        // A long title ("Политика конфиденциальности") is drawn smaller rather than cut.
        fontSizeMode: Text.HorizontalFit
        minimumPixelSize: 12
        elide: Text.ElideRight
        horizontalAlignment: Text.AlignHCenter
    }
    LanguageToggle {
        id: toggle
        anchors.right: parent.right
        anchors.rightMargin: AppTheme.spaceMd
        anchors.verticalCenter: parent.verticalCenter
    }
}

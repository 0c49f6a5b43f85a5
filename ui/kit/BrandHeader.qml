import QtQuick
import QtQuick.Layouts
import Orvex 1.0
import Orvex.Kit

// The first element of the main tabs: the logo, the word mark and the settings button.
Item {
    id: root
    // The system's top inset; desktop windows have none.
    property real topInset: 0
    implicitWidth: 360
    implicitHeight: topInset + 32 + 52 + 6
    readonly property font wordMarkFont: Qt.font({ family: AppTheme.displayFamily, pixelSize: AppTheme.text7xl, weight: Font.DemiBold, letterSpacing: 3 })

    component SettingsCog: Item {
        id: cog
        implicitWidth: 44
        implicitHeight: 44
        Item {
            id: circle
            anchors.centerIn: parent
            width: 40
            height: 40
            PressFeel {
                target: circle
                pressed: cogArea.pressed
                pressedScale: 0.9
            }
            Rectangle {
                anchors.fill: parent
                radius: AppTheme.radius2xl
                color: AppTheme.at("white", 0.05)
                border.width: 1
                border.color: AppTheme.at("white", 0.12)
            }
            Icon {
                anchors.centerIn: parent
                name: "settings"
                size: 19
                color: AppTheme.at("white", 0.75)
            }
        }
        MouseArea {
            id: cogArea
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: cog.open()
        }
        FocusTarget {
            objectName: "headerSettingsFocus"
            name: Tr.t("a11y.settings")
            radius: AppTheme.radius2xl
            onActivated: cog.open()
        }
        function open() {
            Haptics.selectionClick()
            Router.push("/settings")
        }
    }

    RowLayout {
        x: 20
        y: root.topInset + 32
        width: root.width - 40
        height: 52
        spacing: 0
        Item {
            Layout.preferredWidth: 52
            Layout.preferredHeight: 52
            BoxShadow {
                anchors.centerIn: parent
                width: 38 + 4
                height: width
                radius: width / 2
                color: AppTheme.at(AppTheme.primary, 0.4)
                blur: 24
            }
            Image {
                anchors.fill: parent
                source: "qrc:/assets/logo-crystal-glow-512.png"
                sourceSize.width: 156
                sourceSize.height: 156
                smooth: true
                mipmap: true
            }
        }
        Item { Layout.preferredWidth: 14 }
        Row {
            Layout.alignment: Qt.AlignVCenter
            AppText {
                text: "Orvex"
                color: "white"
                font: root.wordMarkFont
                lineHeight: 1
            }
            AppText {
                text: "Proxy"
                color: AppTheme.at("white", 0.55)
                font: root.wordMarkFont
                lineHeight: 1
            }
        }
        Item { Layout.fillWidth: true }
        SettingsCog { objectName: "headerSettingsButton" }
    }
}

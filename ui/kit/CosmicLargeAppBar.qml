import QtQuick
import Orvex 1.0
import Orvex.Kit

// The pinned, collapsing app bar of the servers screen: "Servers" in both languages, large while
// the list is at its top and shrinking into the 64 px toolbar as `collapse` goes from 0 to 1.
// The given actions come first, then the language toggle with 16 of margin.
Item {
    id: root
    property real collapse: 0
    default property alias actions: actionRow.data
    property bool showBack: Router.canGoBack
    signal backRequested()

    readonly property real toolbarHeight: 64
    readonly property real expandedHeight: 64 + 52
    implicitWidth: 360
    implicitHeight: toolbarHeight + (expandedHeight - toolbarHeight) * (1 - Math.max(0, Math.min(1, collapse)))

    BackButton {
        visible: root.showBack
        x: 4
        y: (root.toolbarHeight - height) / 2
        onClicked: { root.backRequested(); Router.pop() }
    }
    Row {
        id: trailing
        anchors.right: parent.right
        anchors.rightMargin: AppTheme.spaceXl
        y: (root.toolbarHeight - height) / 2
        spacing: AppTheme.spaceSm
        Row {
            id: actionRow
            spacing: AppTheme.spaceSm
            anchors.verticalCenter: parent.verticalCenter
        }
        LanguageToggle {
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    AppText {
        readonly property real t: Math.max(0, Math.min(1, root.collapse))
        text: "Servers"
        color: AppTheme.textColor
        font.family: AppTheme.fontFamily
        font.weight: Font.DemiBold
        font.letterSpacing: -0.4
        font.pixelSize: AppTheme.text6xl + (AppTheme.text2xl - AppTheme.text6xl) * t
        // Expanded: at the start under the toolbar; collapsed: centred in it.
        x: (1 - t) * 16 + t * (root.width - width) / 2
        y: (1 - t) * (root.toolbarHeight + 8) + t * (root.toolbarHeight - height) / 2
    }
}

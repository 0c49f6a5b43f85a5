import QtQuick
import Orvex.Kit

// A tappable row of a settings or profile group: icon tile, title with an optional dim line
// under it, and a chevron (or an outward arrow for a link that leaves the client) at the right.
// `value` shows at the right before the chevron; `destructive` draws icon and title in red.
Item {
    id: root
    property string icon: ""
    property string title: ""
    property string subtitle: ""
    property string value: ""
    property bool external: false
    property bool destructive: false
    property bool showChevron: !destructive
    signal tapped()

    implicitHeight: Math.max(28, texts.implicitHeight) + 22

    InkRipple {
        id: ripple
        anchors.fill: parent
        radius: 0
    }
    IconTile {
        id: tile
        x: 16
        anchors.verticalCenter: parent.verticalCenter
        icon: root.icon
        color: AppTheme.primary
    }
    Column {
        id: texts
        anchors.left: tile.right
        anchors.leftMargin: AppTheme.spaceMd
        anchors.right: valueText.visible ? valueText.left : trailing.left
        anchors.rightMargin: AppTheme.spaceMd
        anchors.verticalCenter: parent.verticalCenter
        spacing: AppTheme.spaceHair
        AppText {
            width: parent.width
            text: root.title
            Accessible.ignored: true
            color: root.destructive ? AppTheme.primary : AppTheme.textColor
            font.family: AppTheme.fontFamily
            font.pixelSize: AppTheme.textXl
            font.weight: Font.Medium
            font.letterSpacing: -0.2
            elide: Text.ElideRight
        }
        AppText {
            width: parent.width
            visible: root.subtitle !== ""
            text: root.subtitle
            Accessible.ignored: true
            color: AppTheme.at("white", 0.38)
            font.family: AppTheme.fontFamily
            font.pixelSize: AppTheme.textXs
            elide: Text.ElideRight
        }
    }
    AppText {
        id: valueText
        visible: root.value !== ""
        anchors.right: trailing.left
        anchors.rightMargin: AppTheme.spaceSm
        anchors.verticalCenter: parent.verticalCenter
        width: Math.min(implicitWidth, root.width * 0.4)
        text: root.value
        Accessible.ignored: true
        color: AppTheme.at("white", 0.38)
        font.family: AppTheme.fontFamily
        font.pixelSize: AppTheme.textMd
        elide: Text.ElideRight
    }
    Icon {
        id: trailing
        anchors.right: parent.right
        anchors.rightMargin: AppTheme.spaceXl
        anchors.verticalCenter: parent.verticalCenter
        visible: root.showChevron
        width: visible ? 16 : 0
        name: root.external ? "north_east" : "chevron_right"
        size: 16
        color: AppTheme.at("white", 0.38)
    }
    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onPressed: (mouse) => ripple.press(mouse.x, mouse.y)
        onReleased: ripple.release()
        onCanceled: ripple.release()
        onClicked: root.tapped()
    }
    FocusTarget {
        objectName: root.objectName !== "" ? root.objectName + "Focus" : ""
        name: root.title
        description: root.subtitle !== "" && root.value !== "" ? root.subtitle + ", " + root.value : root.subtitle + root.value
        radius: AppTheme.radiusLg
        onActivated: root.tapped()
    }
}

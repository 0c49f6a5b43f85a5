pragma ComponentBehavior: Bound
import QtQuick
import Orvex
import Orvex.Kit

// English or Russian. A choice applies at once to every screen, this one included, and the
// user stays here.
Item {
    id: root

    CosmicSmallAppBar {
        id: appBar
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        // Each language names this screen in its own words, not from the table.
        title: L10n.language === "ru" ? "Язык" : "Language"
    }

    Column {
        anchors.top: appBar.bottom
        anchors.topMargin: AppTheme.spaceSm
        x: 16
        width: parent.width - 32
        spacing: AppTheme.spaceSm
        Repeater {
            model: [{ code: "en", name: "English" }, { code: "ru", name: "Русский" }]
            Frosted {
                id: option
                required property var modelData
                readonly property bool selected: SettingsService.appLanguage === modelData.code
                objectName: "languageOption_" + modelData.code
                width: parent.width
                height: 56
                radius: AppTheme.radius2xl
                blur: 18

                Rectangle {
                    anchors.fill: parent
                    radius: AppTheme.radius2xl
                    color: option.selected ? AppTheme.at(AppTheme.primary, 0.08) : AppTheme.at(AppTheme.surface, 0.4)
                    border.width: 1
                    border.color: AppTheme.at("white", option.selected ? 0.12 : 0.06)
                }
                InkRipple {
                    id: ripple
                    anchors.fill: parent
                    radius: AppTheme.radius2xl
                }
                AppText {
                    x: 20
                    anchors.verticalCenter: parent.verticalCenter
                    text: option.modelData.name
                    Accessible.ignored: true
                    color: AppTheme.textColor
                    font: AppTheme.bodyLarge
                }
                Icon {
                    anchors.right: parent.right
                    anchors.rightMargin: AppTheme.spaceRoomy
                    anchors.verticalCenter: parent.verticalCenter
                    visible: option.selected
                    name: "check_circle"
                    size: 22
                    color: AppTheme.primary
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onPressed: (mouse) => ripple.press(mouse.x, mouse.y)
                    onReleased: ripple.release()
                    onCanceled: ripple.release()
                    onClicked: option.choose()
                }
                FocusTarget {
                    objectName: option.objectName + "Focus"
                    role: Accessible.RadioButton
                    name: option.modelData.name
                    checkable: true
                    checked: option.selected
                    radius: AppTheme.radius2xl
                    onActivated: option.choose()
                }
                function choose() {
                    Haptics.selectionClick()
                    SettingsService.changeAppLanguage(option.modelData.code)
                }
            }
        }
    }
}

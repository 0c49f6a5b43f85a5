import QtQuick
import Orvex
import Orvex.Kit

// The single text field of the profile's dialogs.
Rectangle {
    id: root
    property alias text: input.text
    property string hint: ""
    property alias input: input
    property int maximumLength: 32767
    property int inputMethodHints: Qt.ImhNone
    property bool capitals: false
    signal edited()
    signal accepted()

    implicitHeight: 48
    radius: AppTheme.fieldRadius
    color: AppTheme.fieldFill
    border.width: 1
    border.color: input.activeFocus ? AppTheme.primary : AppTheme.fieldBorder

    AppText {
        anchors.fill: input
        visible: input.text.length === 0
        text: root.hint
        Accessible.ignored: true
        color: AppTheme.at("white", 0.35)
        font: input.font
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    TextInput {
        id: input
        anchors.fill: parent
        anchors.leftMargin: AppTheme.spaceLg
        anchors.rightMargin: AppTheme.spaceLg
        verticalAlignment: TextInput.AlignVCenter
        color: AppTheme.textColor
        selectionColor: AppTheme.at(AppTheme.primary, 0.5)
        selectedTextColor: AppTheme.textColor
        font.family: AppTheme.fontFamily
        font.pixelSize: AppTheme.textLg
        clip: true
        selectByMouse: true
        maximumLength: root.maximumLength
        inputMethodHints: root.inputMethodHints | (root.capitals ? Qt.ImhUppercaseOnly : Qt.ImhNone)
        onTextEdited: root.edited()
        onAccepted: root.accepted()
        activeFocusOnTab: true
        Accessible.role: Accessible.EditableText
        Accessible.name: root.hint
        Accessible.focusable: true
    }
    FocusRing {
        radius: root.radius
        shown: KeyboardFocus.visible && input.activeFocus
    }
}

import QtQuick
import Orvex 1.0
import Orvex.Kit

// A single-line entry on a faint glass field, its hint shown while it is empty. What the user
// types is taken as plain characters; `validator` and `maximumLength` narrow it where a screen
// asks for digits.
Rectangle {
    id: root
    property alias text: input.text
    property string hint: ""
    // The field's name for a screen reader; the hint unless the screen labels it otherwise.
    property string label: hint
    property alias validator: input.validator
    property alias maximumLength: input.maximumLength
    property int inputMethodHints: Qt.ImhNone
    property bool upperCase: false
    readonly property alias input: input
    signal edited()
    signal accepted()

    implicitHeight: 44
    implicitWidth: 200
    radius: AppTheme.fieldRadius
    color: AppTheme.fieldFill
    opacity: enabled ? 1 : 0.5
    border.width: 1
    border.color: input.activeFocus ? AppTheme.primary : AppTheme.fieldBorder
    Behavior on border.color { ColorAnimation { duration: 150 } }

    AppText {
        anchors.fill: input
        verticalAlignment: Text.AlignVCenter
        visible: input.text.length === 0
        text: root.hint
        color: AppTheme.muted
        // The letters as typed may be capitalised; the hint is shown as written.
        font.family: input.font.family
        font.pixelSize: input.font.pixelSize
        // The hint may carry what the field accepts ("150–25000 ₽"): drawn smaller rather than cut.
        fontSizeMode: Text.HorizontalFit
        minimumPixelSize: 10
        elide: Text.ElideRight
        Accessible.ignored: true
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
        font.capitalization: root.upperCase ? Font.AllUppercase : Font.MixedCase
        clip: true
        selectByMouse: true
        enabled: root.enabled
        inputMethodHints: root.inputMethodHints
        onTextEdited: root.edited()
        onAccepted: root.accepted()
        activeFocusOnTab: root.enabled
        Accessible.role: Accessible.EditableText
        Accessible.name: root.label
        Accessible.focusable: true
        onActiveFocusChanged: if (activeFocus) FocusScroll.reveal(root)
    }
    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.IBeamCursor
        onPressed: (mouse) => { input.forceActiveFocus(); mouse.accepted = false }
    }
    FocusRing {
        radius: root.radius
        shown: KeyboardFocus.visible && input.activeFocus
    }
}

import QtQuick
import Orvex 1.0
import Orvex.Kit

// A single-line entry on a faint glass field, its hint shown while it is empty. What the user
// types is taken as plain characters; `validator` and `maximumLength` narrow it where a screen
// asks for digits. With `floating` the label is drawn in the field instead: in its middle while
// the field is empty and unfocused, raised above the text otherwise.
Rectangle {
    id: root
    property alias text: input.text
    property string hint: ""
    // The field's name for a screen reader; the hint unless the screen labels it otherwise.
    property string label: hint
    property bool floating: false
    // A leading icon's name; none when empty.
    property string icon: ""
    property color hintColor: AppTheme.muted
    // A hint longer than the field is drawn smaller to fit; otherwise it is cut short.
    property bool fitHint: true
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
    border.width: floating && input.activeFocus ? 1.2 : 1
    border.color: input.activeFocus ? (floating ? AppTheme.at(AppTheme.primary, 0.7) : AppTheme.primary) : AppTheme.fieldBorder
    Behavior on border.color { ColorAnimation { duration: 150 } }

    Icon {
        id: leading
        visible: root.icon !== ""
        x: AppTheme.spaceLg
        anchors.verticalCenter: parent.verticalCenter
        name: root.icon
        size: 20
        Accessible.ignored: true
        color: input.activeFocus ? AppTheme.primary : AppTheme.muted
    }
    AppText {
        anchors.fill: input
        verticalAlignment: Text.AlignVCenter
        visible: !root.floating && input.text.length === 0
        text: root.hint
        color: root.hintColor
        // The letters as typed may be capitalised; the hint is shown as written.
        font.family: input.font.family
        font.pixelSize: input.font.pixelSize
        // The hint may carry what the field accepts ("150–25000 ₽"): drawn smaller rather than cut.
        fontSizeMode: root.fitHint ? Text.HorizontalFit : Text.FixedSize
        minimumPixelSize: 10
        elide: Text.ElideRight
        Accessible.ignored: true
    }
    AppText {
        id: floatingLabel
        visible: root.floating
        x: input.x
        readonly property bool raised: input.activeFocus || input.text.length > 0
        y: raised ? 9 : (parent.height - height) / 2
        text: root.label
        Accessible.ignored: true
        color: input.activeFocus ? AppTheme.at(AppTheme.primary, 0.9) : AppTheme.muted
        font.family: AppTheme.fontFamily
        font.pixelSize: raised ? AppTheme.textTiny : AppTheme.textLg
        Behavior on y { NumberAnimation { duration: 140; easing.type: Easing.OutCubic } }
        Behavior on font.pixelSize { NumberAnimation { duration: 140; easing.type: Easing.OutCubic } }
    }
    TextInput {
        id: input
        // After the icon, if any; a floating field's text sits below its raised label.
        x: leading.visible ? leading.x + leading.width + AppTheme.spaceMd : AppTheme.spaceLg
        y: root.floating ? 27 : 0
        width: root.width - x - AppTheme.spaceLg
        height: root.floating ? implicitHeight : root.height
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

import QtQuick
import QtQuick.Templates as T
import Orvex.Kit

// The profile's alert dialog: a title, a line of text, optional content (a field), and two
// actions. Pressing outside or Escape counts as cancel.
T.Popup {
    id: root
    property string title: ""
    property string text: ""
    property string confirmText: ""
    property bool confirmEnabled: true
    property bool busy: false
    property bool confirmDestructive: true
    property string namePrefix: "dialog"
    property bool closeOnConfirm: true
    default property alias content: slot.data
    signal confirmed()
    signal cancelled()
    readonly property ModalFocus modalFocus: ModalFocus { popup: root; title: root.title }

    parent: T.Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 48 : 340, 380)
    // As tall as its content (the sizing the toolkit's styled Popup gives).
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset, contentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset, contentHeight + topPadding + bottomPadding)
    modal: true
    dim: true
    focus: true
    padding: AppTheme.space3xl
    closePolicy: busy ? T.Popup.NoAutoClose : T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutside
    onClosed: if (!_confirming) cancelled(); else _confirming = false
    property bool _confirming: false

    // The owner acts on `confirmed`; a dialog that waits for a request stays open.
    function accept() {
        if (closeOnConfirm) {
            _confirming = true
            close()
        }
        confirmed()
    }

    T.Overlay.modal: Rectangle { color: AppTheme.at("black", 0.55) }

    // Opaque: a page's text under a dialog's own would be read through it.
    background: Rectangle {
        radius: AppTheme.radiusPlan
        color: AppTheme.dialogSurface
        border.width: 1
        border.color: AppTheme.at("white", 0.1)
    }

    // Listed explicitly: children of the dialog itself would go to `content`.
    contentData: Column {
        width: root.availableWidth
        spacing: AppTheme.spaceLg
        // The dialog as a screen reader meets it: named by its title, holding its controls.
        Accessible.role: Accessible.Dialog
        Accessible.name: root.title
        Accessible.description: root.text
        AppText {
            width: parent.width
            text: root.title
            color: AppTheme.textColor
            font: AppTheme.titleLarge
            wrapMode: Text.Wrap
        }
        AppText {
            objectName: root.namePrefix + "Text"
            width: parent.width
            visible: root.text !== ""
            text: root.text
            color: AppTheme.at("white", 0.72)
            font: AppTheme.bodyMedium
            lineHeight: AppTheme.bodyLineHeight
            wrapMode: Text.Wrap
        }
        Column {
            id: slot
            width: parent.width
            spacing: AppTheme.spaceSnug
            onChildrenChanged: {
                for (let i = 0; i < children.length; ++i) {
                    const c = children[i]
                    c.width = Qt.binding(() => slot.width)
                }
            }
        }
        Row {
            anchors.right: parent.right
            spacing: AppTheme.spaceSm
            AnimatedButton {
                objectName: root.namePrefix + "Cancel"
                variant: "text"
                text: Tr.t("common.cancel")
                enabled: !root.busy
                action: () => root.close()
            }
            AnimatedButton {
                objectName: root.namePrefix + "Confirm"
                variant: "text"
                text: root.confirmText
                strong: root.confirmDestructive
                busy: root.busy
                enabled: root.confirmEnabled && !root.busy
                action: () => root.accept()
            }
        }
    }
}

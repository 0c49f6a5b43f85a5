import QtQuick
import Orvex
import Orvex.Kit

// Links an e-mail address: the address, then the 6-digit code sent through Telegram. The
// controller keeps the phase, the busy flag and the error line; `linked` closes the dialog.
ProfileDialog {
    id: root
    required property EmailLinkController controller

    namePrefix: "emailDialog"
    title: Tr.t("profile.email")
    text: controller.codeSent ? Tr.t("profile.email.codeSent") : Tr.t("profile.email.enter")
    confirmText: controller.codeSent ? Tr.t("profile.email.link") : Tr.t("profile.email.sendCode")
    confirmDestructive: false
    busy: controller.busy
    onAboutToShow: {
        controller.restart()
        addressField.text = ""
        codeField.text = ""
    }
    onOpened: addressField.input.forceActiveFocus()
    closeOnConfirm: false
    onConfirmed: controller.submit(addressField.text, codeField.text)

    Connections {
        target: root.controller
        function onLinked() { root.close() }
        function onChanged() {
            if (root.controller.codeSent && !codeField.input.activeFocus && root.opened) codeField.input.forceActiveFocus()
        }
    }

    TextEntry {
        implicitHeight: 48
        hintColor: AppTheme.at("white", 0.35)
        fitHint: false
        id: addressField
        objectName: "emailDialogAddress"
        visible: !root.controller.codeSent
        hint: "name@example.com"
        inputMethodHints: Qt.ImhEmailCharactersOnly
        onEdited: root.controller.clearError()
        onTextChanged: root.controller.clearError()
        onAccepted: if (!root.busy) root.accept()
    }
    TextEntry {
        implicitHeight: 48
        hintColor: AppTheme.at("white", 0.35)
        fitHint: false
        id: codeField
        objectName: "emailDialogCode"
        visible: root.controller.codeSent
        hint: Tr.t("profile.email.enterCode")
        maximumLength: 6
        inputMethodHints: Qt.ImhDigitsOnly
        onTextChanged: root.controller.clearError()
        onAccepted: if (!root.busy) root.accept()
    }
    AppText {
        objectName: "emailDialogError"
        visible: root.controller.error !== ""
        text: root.controller.error
        color: AppTheme.primary
        font: AppTheme.bodySmall
        wrapMode: Text.Wrap
    }
}

import QtQuick
import Orvex
import Orvex.Kit

// Deleting the account needs the current language's confirmation word typed in.
ProfileDialog {
    id: root
    namePrefix: "deleteDialog"
    title: Tr.t("profile.delete.title")
    text: Tr.t("profile.delete.body")
    confirmText: Tr.t("profile.delete.word")
    confirmEnabled: word.matches
    onAboutToShow: wordField.text = ""
    onOpened: wordField.input.forceActiveFocus()

    // The typed word against the settings' language's confirmation word.
    DeleteWordCheck {
        id: word
        typed: wordField.text
    }

    TextEntry {
        implicitHeight: 48
        hintColor: AppTheme.at("white", 0.35)
        fitHint: false
        id: wordField
        objectName: "deleteDialogField"
        hint: Tr.t("profile.delete.hint")
        inputMethodHints: Qt.ImhUppercaseOnly
        onAccepted: if (root.confirmEnabled) root.accept()
    }
}

import QtQuick
import Orvex
import Orvex.Kit

// A friend's code: the field, the apply control and the backend's answer under them.
Column {
    id: root
    readonly property alias form: form
    spacing: AppTheme.spaceCompact
    ReferralApplyForm {
        id: form
        onApplied: field.text = ""
    }

    Item {
        width: root.width
        height: 44
        TextEntry {
            id: field
            objectName: "bonusApplyField"
            anchors.left: parent.left
            anchors.right: applyControl.left
            anchors.rightMargin: AppTheme.spaceCompact
            height: parent.height
            enabled: !form.busy
            hint: Tr.t("bonus.apply.field")
            maximumLength: 20
            validator: RegularExpressionValidator { regularExpression: /[0-9]*/ }
            inputMethodHints: Qt.ImhDigitsOnly
            onAccepted: if (!form.busy) AppTheme.invoke(applyButton.action)
        }
        Item {
            id: applyControl
            anchors.right: parent.right
            width: applyButton.implicitWidth
            height: parent.height
            AnimatedButton {
                id: applyButton
                objectName: "bonusApplyButton"
                anchors.fill: parent
                visible: !form.busy
                variant: "secondary"
                text: Tr.t("bonus.apply.button")
                action: form.busy ? null : function() {
                    Haptics.selectionClick()
                    form.apply(field.text)
                }
            }
            Spinner {
                objectName: "bonusApplySpinner"
                anchors.centerIn: parent
                visible: form.busy
                size: 18
            }
        }
    }
    AppText {
        objectName: "bonusApplyResult"
        width: root.width
        visible: form.resultKey !== ""
        text: visible ? Tr.t(form.resultKey) : ""
        color: form.resultIsError ? AppTheme.error : AppTheme.success
        font.family: AppTheme.fontFamily
        font.pixelSize: AppTheme.textSm
        wrapMode: Text.Wrap
    }
}

import QtQuick
import Orvex
import Orvex.Kit

// The sent ticket's confirmation with its reference, and the way back to an empty form.
GlassCard {
    id: root
    property var reference
    signal another()

    padding: AppTheme.space3xl
    radius: AppTheme.cardRadius

    Column {
        spacing: AppTheme.spaceCompact
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 56
            height: 56
            radius: AppTheme.cardRadius
            color: AppTheme.at(AppTheme.success, 0.14)
            border.width: 1
            border.color: AppTheme.at(AppTheme.success, 0.4)
            Icon {
                anchors.centerIn: parent
                name: "check"
                size: 28
                color: AppTheme.success
            }
        }
        AppText {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: Tr.t("support.sent")
            color: AppTheme.textColor
            font.family: AppTheme.fontFamily
            font.pixelSize: AppTheme.text3xl
            font.weight: Font.DemiBold
        }
        AppText {
            objectName: "supportReference"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: Tr.t("support.reference", [root.reference === undefined || root.reference === null ? "" : String(root.reference)])
            color: AppTheme.at("white", 0.6)
            font.family: AppTheme.displayFamily
            font.pixelSize: AppTheme.text3xl
            font.weight: Font.DemiBold
        }
        AppText {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: Tr.t("support.keepRef")
            color: AppTheme.at("white", 0.45)
            font: AppTheme.bodySmall
            wrapMode: Text.Wrap
        }
        Item { width: 1; height: 4 }
        AnimatedButton {
            objectName: "supportAnotherButton"
            width: parent.width
            height: 44
            variant: "secondary"
            text: Tr.t("support.another")
            action: function() {
                Haptics.selectionClick()
                root.another()
            }
        }
    }
}

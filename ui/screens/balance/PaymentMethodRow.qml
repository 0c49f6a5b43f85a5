import QtQuick
import Orvex.Kit

// The one payment method, with the top-up limits.
Item {
    implicitHeight: Math.max(tile.height, texts.implicitHeight)

    Rectangle {
        id: tile
        width: 44
        height: 44
        radius: AppTheme.radiusLg
        color: AppTheme.at(AppTheme.primary, 0.14)
        border.width: 1
        border.color: AppTheme.at(AppTheme.primary, 0.35)
        AppText {
            anchors.centerIn: parent
            text: "P"
            color: AppTheme.textColor
            font.family: AppTheme.displayFamily
            font.pixelSize: AppTheme.text6xl
            font.weight: Font.Bold
        }
    }
    Column {
        id: texts
        anchors.left: tile.right
        anchors.leftMargin: AppTheme.spaceMd
        anchors.right: parent.right
        spacing: AppTheme.spaceTight
        AppText {
            width: parent.width
            text: "Platega"
            color: AppTheme.textColor
            font.family: AppTheme.fontFamily
            font.pixelSize: AppTheme.textLg
            font.weight: Font.DemiBold
        }
        AppText {
            width: parent.width
            text: "Pay by card, SBP or local methods through Platega checkout."
            color: AppTheme.muted
            font.family: AppTheme.fontFamily
            font.pixelSize: AppTheme.textXs
            wrapMode: Text.Wrap
        }
        AppText {
            objectName: "balanceLimits"
            width: parent.width
            text: Tr.t("balance.min") + " 150 \u20BD   \u00B7   " + Tr.t("balance.max") + " 25000 \u20BD"
            color: AppTheme.at("white", 0.6)
            font.family: AppTheme.fontFamily
            font.pixelSize: AppTheme.textXs
            font.weight: Font.Medium
        }
    }
}

import QtQuick
import Orvex.Kit

Item {
    id: balancePill
    property int balanceRub: 0
    signal tapped()
    implicitWidth: balanceRow.implicitWidth + 24
    implicitHeight: balanceRow.implicitHeight + 12
    width: implicitWidth
    height: implicitHeight
    PressableSpring {
        anchors.fill: parent
        accessibleName: Tr.t("a11y.balance", [balancePill.balanceRub + " \u20BD"])
        focusRadius: height / 2
        onTapped: balancePill.tapped()
        Rectangle {
            width: balancePill.width
            height: balancePill.height
            radius: height / 2
            color: AppTheme.at("white", 0.04)
            border.width: 1
            border.color: AppTheme.at("white", 0.12)
            Row {
                id: balanceRow
                anchors.centerIn: parent
                spacing: AppTheme.spaceSnug
                Icon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "credit_card"
                    size: 13
                    color: AppTheme.brightRed
                }
                AppText {
                    objectName: "homeBalanceText"
                    text: balancePill.balanceRub + " \u20BD"
                    color: "white"
                    font.family: AppTheme.fontFamily
                    font.pixelSize: AppTheme.textSm
                    font.weight: Font.DemiBold
                }
            }
        }
    }
}

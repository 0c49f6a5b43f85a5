import QtQuick
import Orvex
import Orvex.Kit

// The plan card: title and status, the three figures, traffic use, balance and the way into
// the manage sheet. The whole card opens the manage sheet.
// The card's own press area lies under its content so that the balance pill keeps its taps.
Item {
    id: statusCardRoot
    objectName: "homeManageButton"
    // The card's figures (HomeModel).
    property HomeModel model: null
    property bool active: false
    property int balanceRub: 0
    signal manage()
    signal balance()
    height: glass.implicitHeight

    PressFeel {
        target: glass
        pressed: cardArea.pressed
        pressedScale: 0.97
        pressedOpacity: 0.92
    }
    MouseArea {
        id: cardArea
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: {
            Haptics.selectionClick()
            statusCardRoot.manage()
        }
    }
    // Before the card's content: the card is read, and reached by Tab, before its balance pill.
    FocusTarget {
        objectName: "homeManageFocus"
        name: Tr.t("a11y.managePlan")
        description: (statusCardRoot.model.planTitle) + ", " + Tr.t(statusCardRoot.model.pillKey || "profile.inactive")
        radius: AppTheme.radiusPlan
        onActivated: {
            Haptics.selectionClick()
            statusCardRoot.manage()
        }
    }
    GlassCard {
        id: glass
        width: statusCardRoot.width
        height: implicitHeight
        padding: AppTheme.spaceXl
        radius: AppTheme.radiusPlan
        Column {
            id: cardColumn
            Item {
                width: cardColumn.width
                height: Math.max(28, pill.height)
                CrossFadeText {
                    objectName: "homePlanTitleBox"
                    anchors.left: parent.left
                    anchors.right: pill.left
                    anchors.rightMargin: AppTheme.spaceCompact
                    height: parent.height
                    currentName: "homePlanTitle"
                    text: statusCardRoot.model.planTitle
                    alignment: Text.AlignLeft
                    color: AppTheme.primary
                    family: AppTheme.displayFamily
                    pixelSize: AppTheme.text6xl
                    weight: Font.ExtraBold
                    letterSpacing: 0.8
                    duration: 220
                    fit: true
                }
                StatusPill {
                    id: pill
                    objectName: "homeStatusPill"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    text: Tr.t(statusCardRoot.model.pillKey || "profile.inactive")
                    dotColor: statusCardRoot.model.pillColor
                }
            }
            Item { width: 1; height: 4 }
            AppText {
                width: cardColumn.width
                text: Tr.t(statusCardRoot.model.captionKey || "home.planInactive")
                color: AppTheme.at("white", 0.7)
                font.family: AppTheme.serifFamily
                font.italic: true
                font.pixelSize: AppTheme.text2xl
                font.letterSpacing: -0.17
                lineHeight: 1.3
            }
            Item { width: 1; height: 6; visible: !statusCardRoot.model.cardActive }
            AppText {
                objectName: "homeNoPlanNotice"
                visible: !statusCardRoot.model.cardActive
                width: cardColumn.width
                text: Tr.t("home.noPlanNotice")
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                color: AppTheme.muted
                font.family: AppTheme.fontFamily
                font.pixelSize: AppTheme.textXs
            }
            Item { width: 1; height: 14 }
            Row {
                id: tiles
                width: cardColumn.width
                spacing: AppTheme.spaceSm
                readonly property real tileWidth: (width - 16) / 3
                StatTile {
                    objectName: "homeDevicesTile"
                    width: tiles.tileWidth
                    height: implicitHeight
                    icon: "desktop_windows"
                    value: statusCardRoot.model.devices
                    label: Tr.t("home.manage.devices")
                }
                StatTile {
                    objectName: "homeRenewalTile"
                    width: tiles.tileWidth
                    height: implicitHeight
                    icon: "calendar_today"
                    value: statusCardRoot.model.renewal
                    label: Tr.t("home.expires")
                }
                StatTile {
                    objectName: "homeDaysLeftTile"
                    width: tiles.tileWidth
                    height: implicitHeight
                    icon: "schedule"
                    value: statusCardRoot.model.daysLeft || "0"
                    label: Tr.t("home.daysLeft")
                }
            }
            Item { width: 1; height: 10 }
            UsageBar {
                width: cardColumn.width
                text: statusCardRoot.model.usageText
                percentText: statusCardRoot.model.usagePercentText
                fraction: statusCardRoot.model.usageFraction
            }
            Item { width: 1; height: 12 }
            Item {
                width: cardColumn.width
                height: balance.height
                BalancePill {
                    id: balance
                    objectName: "homeBalancePill"
                    balanceRub: statusCardRoot.balanceRub
                    onTapped: statusCardRoot.balance()
                }
                Row {
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: AppTheme.space2xs
                    AppText {
                        anchors.verticalCenter: parent.verticalCenter
                        text: Tr.t("home.manage.open")
                        color: AppTheme.at("white", 0.55)
                        font.family: AppTheme.fontFamily
                        font.pointSize: AppTheme.px(AppTheme.textButton)
                        font.weight: Font.DemiBold
                    }
                    Icon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "chevron_right"
                        size: 13
                        color: AppTheme.at("white", 0.38)
                    }
                }
            }
        }
    }
}

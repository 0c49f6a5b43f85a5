pragma ComponentBehavior: Bound
import QtQuick
import Orvex
import Orvex.Kit

// The account tab: who is signed in and on which plan, and every account action. Holds no data
// of its own beyond its dialogs; everything binds to the services.
Item {
    id: root

    readonly property var user: AuthService.user || ({})
    readonly property bool hasUser: Object.keys(user).length > 0
    readonly property string email: hasUser && user.email ? String(user.email) : ""

    // The account card's figures, in the settings' language.
    ProfileModel {
        id: profile
    }

    AccountActions {
        id: actions
        onNotice: (text) => snack.show(text)
        onSignedOut: (savedSessionKept) => Router.go(savedSessionKept ? "/login?notice=sessionKept" : "/login")
    }
    EmailLinkController {
        id: emailLink
        onProfileRefreshed: if (root.visible) snack.show(Tr.t("profile.email.linked"))
    }

    PageFrame {
        id: frame
        anchors.fill: parent
        flickable.objectName: "profileScroller"
        headerScrolls: true
        header: BrandHeader {}
        topPadding: AppTheme.spaceXs
        bottomPadding: 28
        flickable.clip: false

        Column {
            id: body
            width: parent.width

            StaggeredFadeSlide {
                index: 0
                width: body.width
                height: card.implicitHeight
                AccountCard {
                    id: card
                    objectName: "profileAccountCard"
                    width: body.width
                    model: profile
                }
            }

            GroupLabel { width: body.width; text: Tr.t("profile.general") }
            StaggeredFadeSlide {
                index: 1
                width: body.width
                height: general.implicitHeight
                RowGroup {
                    id: general
                    width: body.width
                    NavRow {
                        objectName: "profileLanguageRow"
                        icon: "language"
                        title: Tr.t("profile.language")
                        value: SettingsService.language
                        onTapped: {
                            Haptics.selectionClick()
                            Router.push("/language")
                        }
                    }
                    StaticRow {
                        objectName: "profileEmailValue"
                        visible: root.email !== ""
                        icon: "mail"
                        title: Tr.t("profile.email")
                        value: root.email
                    }
                    NavRow {
                        objectName: "profileEmailRow"
                        visible: root.email === ""
                        icon: "mail"
                        title: Tr.t("profile.email")
                        subtitle: Tr.t("profile.email.notLinked")
                        onTapped: {
                            Haptics.selectionClick()
                            emailDialog.open()
                        }
                    }
                    NavRow {
                        objectName: "profileResetDevicesRow"
                        icon: "phonelink_erase"
                        title: Tr.t("profile.devices.reset")
                        destructive: true
                        onTapped: {
                            Haptics.lightImpact()
                            resetDialog.open()
                        }
                    }
                }
            }

            GroupLabel { width: body.width; text: Tr.t("profile.legal") }
            StaggeredFadeSlide {
                index: 2
                width: body.width
                height: legal.implicitHeight
                RowGroup {
                    id: legal
                    width: body.width
                    NavRow {
                        objectName: "profilePrivacyRow"
                        icon: "back_hand"
                        title: Tr.t("profile.privacy")
                        external: true
                        onTapped: ExternalLinks.open(snack, ExternalLinks.privacyUrl)
                    }
                    NavRow {
                        objectName: "profileTermsRow"
                        icon: "description"
                        title: Tr.t("profile.terms")
                        external: true
                        onTapped: ExternalLinks.open(snack, ExternalLinks.termsUrl)
                    }
                    NavRow {
                        objectName: "profileSupportRow"
                        icon: "help_outline"
                        title: Tr.t("profile.support")
                        subtitle: Tr.t("profile.support.desc")
                        onTapped: {
                            Haptics.selectionClick()
                            Router.push("/support")
                        }
                    }
                }
            }

            Item { width: 1; height: 24 }
            StaggeredFadeSlide {
                index: 3
                width: body.width
                height: 52
                AnimatedButton {
                    objectName: "profileSignOutButton"
                    width: body.width
                    height: 52
                    variant: "danger"
                    icon: "logout"
                    text: Tr.t("profile.signOut")
                    action: actions.busy ? null : function() {
                        Haptics.lightImpact()
                        actions.signOut()
                    }
                }
            }
            Item { width: 1; height: 12 }
            Item {
                width: body.width
                height: 44
                Row {
                    id: deleteRow
                    objectName: "profileDeleteButton"
                    anchors.centerIn: parent
                    spacing: AppTheme.spaceSm
                    Icon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "delete_outline"
                        size: 18
                        color: AppTheme.primary
                    }
                    AppText {
                        anchors.verticalCenter: parent.verticalCenter
                        text: Tr.t("profile.deleteAccount")
                        color: AppTheme.primary
                        font.family: AppTheme.fontFamily
                        font.pixelSize: AppTheme.textMd
                        font.weight: Font.Medium
                    }
                }
                MouseArea {
                    anchors.fill: deleteRow
                    anchors.margins: -8
                    enabled: !actions.busy
                    cursorShape: Qt.PointingHandCursor
                    onClicked: {
                        Haptics.lightImpact()
                        deleteDialog.open()
                    }
                }
                Item {
                    x: deleteRow.x - 8
                    y: deleteRow.y - 4
                    width: deleteRow.width + 16
                    height: deleteRow.height + 8
                    FocusTarget {
                        objectName: "profileDeleteFocus"
                        name: Tr.t("profile.deleteAccount")
                        active: !actions.busy
                        radius: AppTheme.radiusControl
                        onActivated: {
                            Haptics.lightImpact()
                            deleteDialog.open()
                        }
                    }
                }
            }
            Item { width: 1; height: 8 }
            AppText {
                objectName: "profileVersionLine"
                width: body.width
                horizontalAlignment: Text.AlignHCenter
                text: ProfileLogic.versionLine
                color: AppTheme.at("white", 0.24)
                font.family: AppTheme.fontFamily
                font.pixelSize: AppTheme.textXs
            }
        }
    }

    ProfileDialog {
        id: resetDialog
        namePrefix: "resetDialog"
        title: Tr.t("profile.devices.reset")
        text: Tr.t("profile.devices.reset.confirm")
        confirmText: Tr.t("profile.devices.reset.action")
        onConfirmed: if (root.visible) actions.resetDevices()
    }
    DeleteAccountDialog {
        id: deleteDialog
        onConfirmed: if (root.visible) actions.deleteAccount()
    }
    EmailLinkDialog {
        id: emailDialog
        controller: emailLink
    }

    SnackBar {
        id: snack
        objectName: "profileSnackBar"
    }
}

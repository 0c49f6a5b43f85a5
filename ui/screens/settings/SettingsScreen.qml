pragma ComponentBehavior: Bound
import QtQuick
import Orvex
import Orvex.Kit

// Every user option in five groups, then sign-out and the version line. Values are read from
// the services; each change goes straight to the service that owns it.
Item {
    id: root

    AccountActions {
        id: actions
        onNotice: (text) => snack.show(text)
        onSignedOut: Router.go("/login")
    }

    function pushTo(path) {
        Haptics.selectionClick()
        Router.push(path)
    }

    PageFrame {
        id: frame
        anchors.fill: parent
        flickable.objectName: "settingsScroller"
        header: CosmicSmallAppBar { title: Tr.t("settings.title") }
        topPadding: AppTheme.spaceXs
        bottomPadding: 28

        Column {
            id: body
            width: parent.width

            GroupLabel { width: body.width; text: Tr.t("settings.subscription") }
            StaggeredFadeSlide {
                index: 0
                width: body.width
                height: subscriptionGroup.implicitHeight
                RowGroup {
                    id: subscriptionGroup
                    width: body.width
                    ToggleRow {
                        objectName: "settingsAutoRenewRow"
                        icon: "autorenew"
                        title: Tr.t("settings.autoRenew")
                        subtitle: Tr.t("settings.autoRenew.desc")
                        value: SubscriptionService.autoRenew
                        onToggled: (value) => SubscriptionService.setAutoRenew(value)
                    }
                }
            }

            GroupLabel { width: body.width; text: Tr.t("settings.connection") }
            StaggeredFadeSlide {
                index: 1
                width: body.width
                height: connectionGroup.implicitHeight
                RowGroup {
                    id: connectionGroup
                    width: body.width
                    ToggleRow {
                        objectName: "settingsAutoConnectRow"
                        icon: "sync"
                        title: Tr.t("profile.autoConnect")
                        subtitle: Tr.t("profile.autoConnect.desc")
                        value: SettingsService.autoConnect
                        onToggled: (value) => SettingsActions.setConnectionOption("autoConnect", value)
                    }
                    ToggleRow {
                        objectName: "settingsAutoReconnectRow"
                        icon: "replay"
                        title: Tr.t("settings.autoReconnect")
                        subtitle: Tr.t("settings.autoReconnect.desc")
                        value: SettingsService.autoReconnect
                        onToggled: (value) => SettingsService.changeAutoReconnect(value)
                    }
                    ToggleRow {
                        objectName: "settingsStartAtLoginRow"
                        icon: "power_settings_new"
                        title: Tr.t("settings.startAtLogin")
                        subtitle: Tr.t("settings.startAtLogin.desc")
                        note: StartAtLogin && StartAtLogin.failure
                              ? Tr.t("settings.startAtLogin.failed", [StartAtLogin.failure]) : ""
                        value: SettingsService.startAtLogin
                        onToggled: (value) => { if (StartAtLogin) StartAtLogin.set(value) }
                    }
                    ToggleRow {
                        id: killSwitchRow
                        objectName: "killSwitchRow"
                        icon: "wifi_off"
                        title: Tr.t("profile.killSwitch")
                        subtitle: Tr.t("profile.killSwitch.desc")
                        readonly property string statusNote: KillSwitch && KillSwitch.noteKey !== ""
                                                             ? Tr.t(KillSwitch.noteKey) : ""
                        readonly property string folderWarning: KillSwitch && KillSwitch.installWarningKey !== ""
                                                                ? Tr.t(KillSwitch.installWarningKey) : ""
                        // The folder warning stands beside whatever else the row says.
                        note: statusNote !== "" && folderWarning !== "" ? statusNote + "\n" + folderWarning
                                                                       : statusNote + folderWarning
                        value: SettingsService.killSwitch
                        onToggled: (value) => SettingsActions.setConnectionOption("killSwitch", value)
                    }
                    ToggleRow {
                        objectName: "settingsDpiDirectRow"
                        icon: "bolt"
                        title: Tr.t("profile.dpiDirect")
                        subtitle: Tr.t("profile.dpiDirect.desc")
                        value: SettingsService.dpiDirectEnabled
                        onToggled: (value) => SettingsActions.setConnectionOption("dpiDirect", value)
                    }
                    ToggleRow {
                        objectName: "settingsAdsBlockRow"
                        icon: "shield"
                        title: Tr.t("settings.adsBlock")
                        subtitle: Tr.t("settings.adsBlock.desc")
                        value: SettingsService.adsBlockEnabled
                        onToggled: (value) => SettingsActions.setConnectionOption("adsBlock", value)
                    }
                }
            }

            GroupLabel { width: body.width; text: Tr.t("profile.general") }
            StaggeredFadeSlide {
                index: 2
                width: body.width
                height: generalGroup.implicitHeight
                RowGroup {
                    id: generalGroup
                    width: body.width
                    NavRow {
                        objectName: "settingsLanguageRow"
                        icon: "language"
                        title: Tr.t("profile.language")
                        value: SettingsService.language
                        onTapped: root.pushTo("/language")
                    }
                    ToggleRow {
                        objectName: "settingsNotificationsRow"
                        icon: "notifications_none"
                        title: Tr.t("settings.notifications")
                        subtitle: Tr.t("settings.notifications.desc")
                        value: SettingsService.notifications
                        onToggled: (value) => SettingsService.changeNotifications(value)
                    }
                    StaticRow {
                        objectName: "settingsAppearanceRow"
                        icon: "dark_mode"
                        title: Tr.t("settings.appearance")
                        value: Tr.t("settings.appearance.value")
                    }
                    NavRow {
                        objectName: "settingsEngineLogRow"
                        icon: "terminal"
                        title: Tr.t("tray.engineLog")
                        onTapped: root.pushTo("/engine-log")
                    }
                }
            }

            GroupLabel { width: body.width; text: Tr.t("settings.support") }
            StaggeredFadeSlide {
                index: 3
                width: body.width
                height: supportGroup.implicitHeight
                RowGroup {
                    id: supportGroup
                    width: body.width
                    NavRow {
                        objectName: "settingsSupportRow"
                        icon: "chat_bubble_outline"
                        title: Tr.t("settings.contactSupport")
                        subtitle: Tr.t("settings.contactSupport.desc")
                        onTapped: root.pushTo("/support")
                    }
                    NavRow {
                        objectName: "settingsTelegramRow"
                        icon: "send"
                        title: Tr.t("settings.telegramSupport")
                        subtitle: ExternalLinks.supportHandle
                        external: true
                        onTapped: ExternalLinks.open(snack, ExternalLinks.supportBotUrl)
                    }
                }
            }

            GroupLabel { width: body.width; text: Tr.t("legal.group") }
            StaggeredFadeSlide {
                index: 4
                width: body.width
                height: legalGroup.implicitHeight
                RowGroup {
                    id: legalGroup
                    width: body.width
                    NavRow {
                        objectName: "settingsPrivacyRow"
                        icon: "back_hand"
                        title: Tr.t("profile.privacy")
                        onTapped: root.pushTo("/legal/privacy")
                    }
                    NavRow {
                        objectName: "settingsTermsRow"
                        icon: "description"
                        title: Tr.t("profile.terms")
                        onTapped: root.pushTo("/legal/terms")
                    }
                }
            }

            Item { width: 1; height: 24 }
            AnimatedButton {
                objectName: "settingsSignOutButton"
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
            Item { width: 1; height: 20 }
            AppText {
                objectName: "settingsVersionLine"
                width: body.width
                horizontalAlignment: Text.AlignHCenter
                text: ProfileLogic.versionLine
                color: AppTheme.at("white", 0.24)
                font.family: AppTheme.fontFamily
                font.pixelSize: AppTheme.textXs
            }
        }
    }

    SnackBar {
        id: snack
        objectName: "settingsSnackBar"
    }
}

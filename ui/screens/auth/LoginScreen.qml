import QtQuick
import Orvex
import Orvex.Kit

// The sign-in screen: Telegram, or e-mail with a one-time code. It never navigates on success;
// the router leaves it once the auth status turns signed in.
Item {
    id: root
    property var routeQuery: ({})
    // The way here may carry a notice: an account deleted whose saved session the store kept.
    onRouteQueryChanged: if (routeQuery.notice === "sessionKept") snackBar.show(Tr.t("profile.delete.sessionKept"))

    LoginController {
        id: controller
        onFailed: (message) => snackBar.show(message)
        onLegalRequested: (path) => Router.push(path)
    }

    readonly property alias busy: controller.busy
    readonly property alias codeSent: controller.codeSent
    // The code goes into its own field: once it is sent, typing continues there.
    onCodeSentChanged: if (codeSent && emailField.input.activeFocus) codeField.input.forceActiveFocus()

    // "Welcome to OrvexProxy" with the brand drawn as "Orvex" + a dimmer "Proxy".
    component WelcomeTitle: AppText {
        // {hasBrand, before, after} from LoginController.welcomeTitleParts.
        property var parts: ({ hasBrand: false, before: "", after: "" })
        function htmlEscape(s) { return s.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;") }
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        color: AppTheme.textColor
        textFormat: parts.hasBrand ? Text.StyledText : Text.PlainText
        text: parts.hasBrand
              ? htmlEscape(parts.before) + "<font color=\"#FFFFFFFF\">Orvex</font><font color=\"#8CFFFFFF\">Proxy</font>" + htmlEscape(parts.after)
              : parts.before
        font.family: parts.hasBrand ? AppTheme.displayFamily : AppTheme.fontFamily
        font.weight: Font.Bold
        font.letterSpacing: parts.hasBrand ? 0.4 : 0
        font.pixelSize: AppTheme.headlineSmall.pixelSize
    }

    // A link of the terms line: bold, underlined, in the accent red, with a small margin that is
    // part of its tap area and of its focus mark.
    component LegalLink: AppText {
        id: legalLink
        property string focusName: ""
        signal open()
        padding: AppTheme.spaceTight
        text: ""
        color: AppTheme.primary
        font.family: AppTheme.fontFamily
        font.pixelSize: AppTheme.textXs
        font.weight: Font.Bold
        font.underline: true
        Accessible.ignored: true
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: legalLink.open()
        }
        FocusTarget {
            objectName: legalLink.focusName
            role: Accessible.Link
            name: legalLink.text
            radius: AppTheme.radiusChip
            onActivated: legalLink.open()
        }
    }

    // First in the Tab order, as it is at the top; drawn over the page.
    LanguageToggle {
        z: 1
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.topMargin: AppTheme.spaceXl
        anchors.rightMargin: AppTheme.spaceXl
    }

    Flickable {
        id: flick
        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(height, column.implicitHeight + 48)
        boundsBehavior: Flickable.DragOverBounds
        clip: true

        Column {
            id: column
            width: Math.min(flick.width - 48, 420)
            x: (flick.width - width) / 2
            y: Math.max(24, (flick.contentHeight - implicitHeight) / 2)
            spacing: AppTheme.spaceLg
            AnimatedLogo {
                size: 200
                glow: false
                anchors.horizontalCenter: parent.horizontalCenter
            }
            WelcomeTitle {
                width: parent.width
                parts: controller.welcomeTitleParts(Tr.t("login.welcome"))
            }
            AppText {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: Tr.t("login.subtitle")
                color: AppTheme.muted
                font.family: AppTheme.fontFamily
                font.pixelSize: AppTheme.textMd
            }
            // A block kept from an earlier run outlives a session that could not be restored
            // (offline, backend down): its release is here too, as on the home screen.
            Column {
                objectName: "loginKillSwitch"
                width: parent.width
                visible: KillSwitch ? KillSwitch.blocking : false
                spacing: AppTheme.spaceSm
                AppText {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: Tr.t("killswitch.blocked")
                    color: AppTheme.primary
                    font.pixelSize: AppTheme.textXs
                    font.weight: Font.DemiBold
                }
                AnimatedButton {
                    variant: "ghost"
                    objectName: "loginKillSwitchUnblock"
                    anchors.horizontalCenter: parent.horizontalCenter
                    height: 36
                    text: Tr.t("killswitch.unblock")
                    action: function() { KillSwitch.release() }
                }
            }
            Item { width: 1; height: 6 }

            // Telegram: always tappable; a press while an action runs is ignored by the controller.
            PressableSpring {
                objectName: "loginTelegramButton"
                width: parent.width
                height: 52
                accessibleName: Tr.t("login.telegram")
                accessibleDescription: controller.telegramWaiting ? Tr.t("login.telegramWaiting") : ""
                focusRadius: height / 2
                onTapped: controller.signInWithTelegram()
                Rectangle {
                    anchors.fill: parent
                    radius: height / 2
                    color: AppTheme.at("white", 0.05)
                    border.width: 1
                    border.color: AppTheme.at("white", 0.14)
                    Row {
                        anchors.centerIn: parent
                        spacing: AppTheme.spaceCompact
                        Icon {
                            anchors.verticalCenter: parent.verticalCenter
                            visible: !controller.telegramWaiting
                            name: "send"
                            size: 20
                            color: AppTheme.telegramBlue
                        }
                        Spinner {
                            objectName: "loginTelegramSpinner"
                            size: 18
                            inset: 1.5
                            anchors.verticalCenter: parent.verticalCenter
                            visible: controller.telegramWaiting
                            color: AppTheme.telegramBlue
                        }
                        AppText {
                            anchors.verticalCenter: parent.verticalCenter
                            text: Tr.t("login.telegram")
                            Accessible.ignored: true
                            color: AppTheme.textColor
                            font.family: AppTheme.fontFamily
                            font.pixelSize: AppTheme.textLg
                            font.weight: Font.DemiBold
                        }
                    }
                }
            }

            // While Telegram is waited for: what is going on, the link when the system would not
            // open it, and the way out.
            Column {
                objectName: "loginTelegramWait"
                width: parent.width
                visible: controller.telegramWaiting
                spacing: AppTheme.spaceSm
                AppText {
                    objectName: "loginTelegramStatus"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: Tr.t(controller.telegramLinkFailed ? "login.telegramNotOpened" : "login.telegramWaiting")
                    color: controller.telegramLinkFailed ? AppTheme.primary : AppTheme.muted
                    font.family: AppTheme.fontFamily
                    font.pixelSize: AppTheme.textSm
                }
                Column {
                    width: parent.width
                    visible: controller.telegramLink !== ""
                    spacing: AppTheme.spaceSm
                    AppText {
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        text: Tr.t("login.telegramOpenByHand")
                        color: AppTheme.muted
                        font.family: AppTheme.fontFamily
                        font.pixelSize: AppTheme.textSm
                    }
                    // Selectable, so that it can be copied by hand too; the backend's text, shown as text.
                    TextEdit {
                        objectName: "loginTelegramLink"
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.WrapAnywhere
                        readOnly: true
                        selectByMouse: true
                        activeFocusOnTab: false
                        textFormat: TextEdit.PlainText
                        text: controller.telegramLink
                        color: AppTheme.textColor
                        selectionColor: AppTheme.at(AppTheme.primary, 0.5)
                        selectedTextColor: AppTheme.textColor
                        font.family: AppTheme.fontFamily
                        font.pixelSize: AppTheme.textSm
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                    AnimatedButton {
                        variant: "ghost"
                        objectName: "loginTelegramCopy"
                        anchors.horizontalCenter: parent.horizontalCenter
                        height: 36
                        text: Tr.t("login.copyLink")
                        action: function() { if (controller.copyTelegramLink()) snackBar.show(Tr.t("common.copied")) }
                    }
                }
                AppText {
                    id: cancelTelegram
                    objectName: "loginTelegramCancel"
                    anchors.horizontalCenter: parent.horizontalCenter
                    padding: AppTheme.spaceSm
                    text: Tr.t("common.cancel")
                    color: AppTheme.primary
                    font.family: AppTheme.fontFamily
                    font.pixelSize: AppTheme.textMd
                    font.weight: Font.DemiBold
                    Accessible.ignored: true
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: controller.cancelTelegram()
                    }
                    FocusTarget {
                        objectName: "loginTelegramCancelFocus"
                        name: cancelTelegram.text
                        radius: AppTheme.radiusControl
                        onActivated: controller.cancelTelegram()
                    }
                }
            }

            Item {
                width: parent.width
                height: orText.implicitHeight + 8
                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    anchors.left: parent.left
                    anchors.right: orText.left
                    anchors.rightMargin: AppTheme.spaceMd
                    height: 1
                    color: AppTheme.at("white", 0.1)
                }
                AppText {
                    id: orText
                    anchors.centerIn: parent
                    text: Tr.t("login.orEmail")
                    color: AppTheme.muted
                    font.family: AppTheme.fontFamily
                    font.pixelSize: AppTheme.textXs
                }
                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    anchors.left: orText.right
                    anchors.leftMargin: AppTheme.spaceMd
                    anchors.right: parent.right
                    height: 1
                    color: AppTheme.at("white", 0.1)
                }
            }

            TextEntry {
                id: emailField
                floating: true
                implicitHeight: 58
                objectName: "loginEmailField"
                width: parent.width
                label: Tr.t("login.emailLabel")
                icon: "mail_outline"
                inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
                onAccepted: primary.press()
            }
            TextEntry {
                id: codeField
                floating: true
                implicitHeight: 58
                objectName: "loginCodeField"
                visible: controller.codeSent
                width: parent.width
                label: Tr.t("login.codeLabel")
                icon: "dialpad"
                inputMethodHints: Qt.ImhDigitsOnly
                onAccepted: primary.press()
            }

            AnimatedButton {
                id: primary
                objectName: "loginPrimaryButton"
                width: parent.width
                height: 52
                variant: "primary"
                // Its own actions show the spinner here; a Telegram wait shows it on the Telegram button.
                readonly property bool working: controller.busy && !controller.telegramWaiting
                text: working ? "" : Tr.t(controller.primaryLabelKey)
                action: controller.busy ? null : primary.press
                function press() { controller.submit(emailField.text, codeField.text) }
                Spinner {
                    objectName: "loginPrimarySpinner"
                    color: AppTheme.textColor
                    size: 18
                    inset: 1.5
                    visible: primary.working
                    width: visible ? 18 : 0
                }
            }

            AppText {
                id: resend
                objectName: "loginResendButton"
                visible: controller.codeSent
                readonly property bool enabledNow: controller.resendEnabled
                anchors.horizontalCenter: parent.horizontalCenter
                padding: AppTheme.spaceSm
                text: controller.resendLabel
                color: enabledNow ? AppTheme.primary : AppTheme.at("white", 0.38)
                font.family: AppTheme.fontFamily
                font.pixelSize: AppTheme.textMd
                font.weight: Font.DemiBold
                enabled: enabledNow
                Accessible.ignored: true
                MouseArea {
                    anchors.fill: parent
                    enabled: resend.enabledNow
                    cursorShape: Qt.PointingHandCursor
                    onClicked: controller.resend(emailField.text)
                }
                FocusTarget {
                    objectName: "loginResendFocus"
                    name: resend.text
                    active: resend.enabledNow
                    radius: AppTheme.radiusControl
                    onActivated: controller.resend(emailField.text)
                }
            }

            Item { width: 1; height: 4 }

            // The terms line: the prefix, then the two links, each its own control with its own
            // focus mark. Centred on one line when it fits, otherwise the prefix above the links.
            Column {
                id: termsLine
                objectName: "loginTerms"
                width: parent.width
                readonly property bool oneLine: termsPrefix.implicitWidth + termsFlow.spacing + termsLinks.implicitWidth
                                                <= width
                AppText {
                    width: parent.width
                    visible: !termsLine.oneLine
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    lineHeight: 1.3
                    text: termsPrefix.text
                    color: AppTheme.muted
                    font: termsPrefix.font
                }
                Flow {
                    id: termsFlow
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: Math.min(parent.width, termsLine.oneLine
                                    ? termsPrefix.implicitWidth + spacing + termsLinks.implicitWidth
                                    : termsLinks.implicitWidth)
                    spacing: AppTheme.spaceXs
                    AppText {
                        id: termsPrefix
                        visible: termsLine.oneLine
                        height: termsLink.height
                        verticalAlignment: Text.AlignVCenter
                        text: Tr.t("login.termsPrefix")
                        color: AppTheme.muted
                        font.family: AppTheme.fontFamily
                        font.pixelSize: AppTheme.textXs
                    }
                    Row {
                        id: termsLinks
                        spacing: AppTheme.spaceXs
                        LegalLink {
                            id: termsLink
                            objectName: "loginTermsLink"
                            text: Tr.t("legal.termsOfService")
                            focusName: "loginTermsFocus"
                            onOpen: controller.openLegal("/legal/terms")
                        }
                        AppText {
                            height: termsLink.height
                            verticalAlignment: Text.AlignVCenter
                            text: Tr.t("login.termsAnd")
                            color: AppTheme.muted
                            font.family: AppTheme.fontFamily
                            font.pixelSize: AppTheme.textXs
                        }
                        LegalLink {
                            objectName: "loginPrivacyLink"
                            text: Tr.t("legal.privacyPolicy")
                            focusName: "loginPrivacyFocus"
                            onOpen: controller.openLegal("/legal/privacy")
                        }
                    }
                }
            }
        }
    }

    // Messages of failed actions.
    SnackBar {
        id: snackBar
        objectName: "loginSnackBar"
    }
}

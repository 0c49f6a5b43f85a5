import QtQuick
import Orvex

// The sign-in screen: Telegram, or e-mail with a one-time code. It never navigates on success;
// the router leaves it once the auth status turns signed in.
Item {
    id: root
    property var routeQuery: ({})
    // The way here may carry a notice: an account deleted whose saved session the store kept.
    onRouteQueryChanged: if (routeQuery.notice === "sessionKept") snackBar.show(Tr.t("profile.delete.sessionKept"))

    LoginController {
        id: controller
        language: L10n.language
        onFailed: (message) => snackBar.show(message)
        onLegalRequested: (path) => Router.push(path)
    }

    readonly property alias busy: controller.busy
    readonly property alias codeSent: controller.codeSent

    component Spinner: Item {
        id: spinner
        property color color: AppTheme.textColor
        implicitWidth: 18
        implicitHeight: 18
        Canvas {
            id: ring
            anchors.fill: parent
            onPaint: {
                const ctx = getContext("2d")
                ctx.reset()
                if (width < 4) return
                ctx.lineWidth = 2
                ctx.lineCap = "round"
                ctx.strokeStyle = spinner.color
                ctx.beginPath()
                ctx.arc(width / 2, height / 2, width / 2 - 1.5, 0, Math.PI * 1.4)
                ctx.stroke()
            }
            RotationAnimation on rotation {
                from: 0; to: 360; duration: 900
                loops: Animation.Infinite
                running: spinner.visible && OrvexMotion.live
            }
        }
    }

    // A labelled input on a faint glass field with a leading icon.
    component Field: Rectangle {
        id: field
        property alias text: input.text
        property string label
        property string icon
        property int inputMethodHints: Qt.ImhNone
        readonly property alias input: input
        signal accepted()

        implicitHeight: 58
        radius: AppTheme.fieldRadius
        color: AppTheme.fieldFill
        border.width: input.activeFocus ? 1.2 : 1
        border.color: input.activeFocus ? AppTheme.at(AppTheme.primary, 0.7) : AppTheme.fieldBorder
        Behavior on border.color { ColorAnimation { duration: 150 } }

        Icon {
            id: leading
            x: 14
            anchors.verticalCenter: parent.verticalCenter
            name: field.icon
            size: 20
            color: input.activeFocus ? AppTheme.primary : AppTheme.muted
        }
        AppText {
            id: labelText
            anchors.left: leading.right
            anchors.leftMargin: 12
            readonly property bool raised: input.activeFocus || input.text.length > 0
            y: raised ? 9 : (parent.height - height) / 2
            text: field.label
            color: input.activeFocus ? AppTheme.at(AppTheme.primary, 0.9) : AppTheme.muted
            font.family: AppTheme.fontFamily
            font.pixelSize: raised ? 11 : 15
            Behavior on y { NumberAnimation { duration: 140; easing.type: Easing.OutCubic } }
            Behavior on font.pixelSize { NumberAnimation { duration: 140; easing.type: Easing.OutCubic } }
        }
        TextInput {
            id: input
            anchors.left: leading.right
            anchors.leftMargin: 12
            anchors.right: parent.right
            anchors.rightMargin: 14
            y: 27
            color: AppTheme.textColor
            selectionColor: AppTheme.at(AppTheme.primary, 0.5)
            selectedTextColor: AppTheme.textColor
            font.family: AppTheme.fontFamily
            font.pixelSize: 15
            clip: true
            selectByMouse: true
            inputMethodHints: field.inputMethodHints
            onAccepted: field.accepted()
        }
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.IBeamCursor
            onPressed: (mouse) => { input.forceActiveFocus(); mouse.accepted = false }
        }
    }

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
            spacing: 14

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
                font.pixelSize: 14
            }
            // A block kept from an earlier run outlives a session that could not be restored
            // (offline, backend down): its release is here too, as on the home screen.
            Column {
                objectName: "loginKillSwitch"
                width: parent.width
                visible: KillSwitch ? KillSwitch.blocking : false
                spacing: 8
                AppText {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: Tr.t("killswitch.blocked")
                    color: AppTheme.primary
                    font.pixelSize: 12
                    font.weight: Font.DemiBold
                }
                GhostPillButton {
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
                onTapped: controller.signInWithTelegram()
                Rectangle {
                    anchors.fill: parent
                    radius: height / 2
                    color: AppTheme.at("white", 0.05)
                    border.width: 1
                    border.color: AppTheme.at("white", 0.14)
                    Row {
                        anchors.centerIn: parent
                        spacing: 10
                        Icon {
                            anchors.verticalCenter: parent.verticalCenter
                            name: "send"
                            size: 20
                            color: "#FF54A9EB"
                        }
                        AppText {
                            anchors.verticalCenter: parent.verticalCenter
                            text: Tr.t("login.telegram")
                            color: AppTheme.textColor
                            font.family: AppTheme.fontFamily
                            font.pixelSize: 15
                            font.weight: Font.DemiBold
                        }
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
                    anchors.rightMargin: 12
                    height: 1
                    color: AppTheme.at("white", 0.1)
                }
                AppText {
                    id: orText
                    anchors.centerIn: parent
                    text: Tr.t("login.orEmail")
                    color: AppTheme.muted
                    font.family: AppTheme.fontFamily
                    font.pixelSize: 12
                }
                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    anchors.left: orText.right
                    anchors.leftMargin: 12
                    anchors.right: parent.right
                    height: 1
                    color: AppTheme.at("white", 0.1)
                }
            }

            Field {
                id: emailField
                objectName: "loginEmailField"
                width: parent.width
                label: Tr.t("login.emailLabel")
                icon: "mail_outline"
                inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
                onAccepted: primary.press()
            }
            Field {
                id: codeField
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
                text: controller.busy ? "" : Tr.t(controller.primaryLabelKey)
                action: controller.busy ? null : primary.press
                function press() { controller.submit(emailField.text, codeField.text) }
                Spinner {
                    visible: controller.busy
                    width: visible ? 18 : 0
                }
            }

            AppText {
                id: resend
                objectName: "loginResendButton"
                visible: controller.codeSent
                readonly property bool enabledNow: controller.resendEnabled
                anchors.horizontalCenter: parent.horizontalCenter
                padding: 8
                text: controller.resendLabel
                color: enabledNow ? AppTheme.primary : AppTheme.at("white", 0.38)
                font.family: AppTheme.fontFamily
                font.pixelSize: 14
                font.weight: Font.DemiBold
                enabled: enabledNow
                MouseArea {
                    anchors.fill: parent
                    enabled: resend.enabledNow
                    cursorShape: Qt.PointingHandCursor
                    onClicked: controller.resend(emailField.text)
                }
            }

            Item { width: 1; height: 4 }

            AppText {
                id: terms
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                textFormat: Text.StyledText
                lineHeight: 1.3
                color: AppTheme.muted
                linkColor: AppTheme.primary
                font.family: AppTheme.fontFamily
                font.pixelSize: 12
                function link(path, key) {
                    return "<a href=\"" + path + "\"><b>" + Tr.t(key) + "</b></a>"
                }
                text: Tr.t("login.termsPrefix") + " " + link("/legal/terms", "legal.termsOfService") + " "
                      + Tr.t("login.termsAnd") + " " + link("/legal/privacy", "legal.privacyPolicy")
                onLinkActivated: (path) => controller.openLegal(path)
                MouseArea {
                    anchors.fill: parent
                    acceptedButtons: Qt.NoButton
                    cursorShape: terms.hoveredLink !== "" ? Qt.PointingHandCursor : Qt.ArrowCursor
                }
            }
        }
    }

    LanguageToggle {
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.topMargin: 16
        anchors.rightMargin: 16
    }

    // Messages of failed actions.
    SnackBar {
        id: snackBar
        objectName: "loginSnackBar"
    }
}

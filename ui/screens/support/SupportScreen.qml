pragma ComponentBehavior: Bound
import QtQuick
import Orvex
import Orvex.Kit

// Write to the support team, see the sent ticket's reference, reach the team on Telegram, and
// read earlier tickets with the team's replies.
Item {
    id: root

    // The shown ticket list: null until a load succeeded. A newer load replaces it only when it
    // arrives, and only the newest load counts.
    property var threads: null
    // A load of the list is under way.
    property bool loadingThreads: false
    property int _loadGeneration: 0
    readonly property string userEmail: AuthService.user && AuthService.user.email ? String(AuthService.user.email) : ""

    SupportService { id: service }
    SupportTicketController { id: controller }

    function refreshThreads() {
        const generation = ++_loadGeneration
        loadingThreads = true
        service.loadThreads().then((result) => {
            if (generation !== root._loadGeneration) return
            root.loadingThreads = false
            if (result && result.ok) root.threads = result.threads
            else root.threads = null
        })
    }

    function prefillContact() {
        if (contactField.text === "" && userEmail !== "") contactField.text = userEmail
    }
    onUserEmailChanged: prefillContact()

    function send() {
        Haptics.mediumImpact()
        if (controller.state === "sending") return
        controller.startSubmit(contactField.text.trim(), messageField.text).then(() => {
            if (controller.state === "sent") root.refreshThreads()
        })
    }

    Component.onCompleted: {
        prefillContact()
        refreshThreads()
    }

    component Panel: GlassCard {
        padding: AppTheme.spaceXl
        radius: AppTheme.radius2xl
    }

    PageFrame {
        id: frame
        anchors.fill: parent
        flickable.objectName: "supportScroller"
        header: CosmicSmallAppBar { title: Tr.t("support.title") }
        topPadding: AppTheme.spaceXs

        Column {
            id: body
            width: parent.width
            spacing: AppTheme.spaceMd
            StaggeredFadeSlide {
                index: 0
                width: body.width
                height: intro.implicitHeight
                Panel {
                    id: intro
                    width: body.width
                    Row {
                        spacing: AppTheme.spaceMd
                        IconTile {
                            id: introIcon
                            icon: "chat_bubble_outline"
                            size: 36
                        }
                        AppText {
                            width: parent.width - introIcon.width - 12
                            anchors.verticalCenter: parent.verticalCenter
                            text: Tr.t("support.intro")
                            color: AppTheme.at("white", 0.72)
                            font: AppTheme.bodyMedium
                            lineHeight: AppTheme.bodyLineHeight
                            wrapMode: Text.Wrap
                        }
                    }
                }
            }

            StaggeredFadeSlide {
                index: 1
                visible: controller.state === "sent"
                width: body.width
                height: visible ? sentCard.implicitHeight : 0
                SupportSentCard {
                    id: sentCard
                    objectName: "supportSentCard"
                    width: body.width
                    reference: controller.reference
                    onAnother: {
                        messageField.text = ""
                        controller.reset()
                    }
                }
            }

            StaggeredFadeSlide {
                index: 1
                visible: controller.state !== "sent"
                width: body.width
                height: visible ? form.implicitHeight : 0
                Column {
                    id: form
                    width: body.width
                    spacing: AppTheme.spaceMd
                    Panel {
                        width: form.width
                        Item {
                            id: messageBox
                            implicitHeight: Math.min(Math.max(messageField.implicitHeight, 5 * 20), 9 * 20)
                            height: implicitHeight
                            // The panel's margin around the text takes clicks too: the caret goes to
                            // the nearest place in the text.
                            MouseArea {
                                anchors.fill: parent
                                anchors.margins: -16
                                cursorShape: Qt.IBeamCursor
                                onPressed: (mouse) => {
                                    const at = mapToItem(messageField, mouse.x, mouse.y)
                                    messageField.forceActiveFocus(Qt.MouseFocusReason)
                                    messageField.cursorPosition = messageField.positionAt(
                                        Math.max(0, Math.min(at.x, messageField.width)), Math.max(0, at.y))
                                }
                            }
                            Flickable {
                                id: messageFlick
                                anchors.fill: parent
                                contentWidth: width
                                contentHeight: messageField.height
                                clip: true
                                boundsBehavior: Flickable.StopAtBounds
                                FocusRing {
                                    parent: messageFlick.parent
                                    radius: AppTheme.radiusLg
                                    shown: KeyboardFocus.visible && messageField.activeFocus
                                }
                                TextEdit {
                                    id: messageField
                                    objectName: "supportMessageField"
                                    width: messageFlick.width
                                    // As tall as the box at least, so that a click below the last
                                    // line lands here (at the end of the text) rather than nowhere.
                                    height: Math.max(implicitHeight, messageFlick.height)
                                    textFormat: TextEdit.PlainText
                                    wrapMode: TextEdit.Wrap
                                    color: AppTheme.textColor
                                    selectionColor: AppTheme.at(AppTheme.primary, 0.5)
                                    selectedTextColor: AppTheme.textColor
                                    font.family: AppTheme.fontFamily
                                    font.pixelSize: AppTheme.textLg
                                    selectByMouse: true
                                    activeFocusOnTab: true
                                    Accessible.role: Accessible.EditableText
                                    Accessible.name: Tr.t("support.hint")
                                    Accessible.multiLine: true
                                    Accessible.focusable: true
                                    onActiveFocusChanged: if (activeFocus) FocusScroll.reveal(messageFlick)
                                    // Enter starts a new line here; Ctrl+Enter sends; Tab leaves the field.
                                    Keys.onPressed: (event) => {
                                        if (event.key === Qt.Key_Tab || event.key === Qt.Key_Backtab) {
                                            event.accepted = true
                                            const next = messageField.nextItemInFocusChain(event.key === Qt.Key_Tab && !(event.modifiers & Qt.ShiftModifier))
                                            if (next) next.forceActiveFocus(Qt.TabFocusReason)
                                            return
                                        }
                                        if ((event.key === Qt.Key_Return || event.key === Qt.Key_Enter)
                                                && (event.modifiers & Qt.ControlModifier)) {
                                            event.accepted = true
                                            if (controller.state !== "sending") root.send()
                                        }
                                    }
                                    onCursorRectangleChanged: {
                                        const r = cursorRectangle
                                        if (r.y < messageFlick.contentY) messageFlick.contentY = r.y
                                        else if (r.y + r.height > messageFlick.contentY + messageFlick.height)
                                            messageFlick.contentY = r.y + r.height - messageFlick.height
                                    }
                                    AppText {
                                        visible: messageField.text.length === 0
                                        width: messageField.width
                                        wrapMode: Text.Wrap
                                        Accessible.ignored: true
                                        text: Tr.t("support.hint")
                                        color: AppTheme.at("white", 0.35)
                                        font: messageField.font
                                    }
                                }
                            }
                        }
                    }
                    Panel {
                        width: form.width
                        Item {
                            implicitHeight: 22
                            height: 22
                            TextInput {
                                id: contactField
                                objectName: "supportContactField"
                                anchors.fill: parent
                                verticalAlignment: TextInput.AlignVCenter
                                color: AppTheme.textColor
                                selectionColor: AppTheme.at(AppTheme.primary, 0.5)
                                selectedTextColor: AppTheme.textColor
                                font.family: AppTheme.fontFamily
                                font.pixelSize: AppTheme.textLg
                                clip: true
                                selectByMouse: true
                                inputMethodHints: Qt.ImhEmailCharactersOnly
                                activeFocusOnTab: true
                                Accessible.role: Accessible.EditableText
                                Accessible.name: Tr.t("support.contactHint")
                                Accessible.focusable: true
                                onActiveFocusChanged: if (activeFocus) FocusScroll.reveal(contactField)
                                onAccepted: if (controller.state !== "sending") root.send()
                                FocusRing {
                                    radius: AppTheme.radiusLg
                                    shown: KeyboardFocus.visible && contactField.activeFocus
                                }
                                AppText {
                                    anchors.fill: parent
                                    Accessible.ignored: true
                                    visible: contactField.text.length === 0
                                    text: Tr.t("support.contactHint")
                                    color: AppTheme.at("white", 0.35)
                                    font: contactField.font
                                    verticalAlignment: Text.AlignVCenter
                                    elide: Text.ElideRight
                                }
                            }
                        }
                    }
                    AppText {
                        objectName: "supportError"
                        visible: controller.state === "error"
                        width: form.width
                        horizontalAlignment: Text.AlignHCenter
                        text: Tr.t("support.error")
                        color: AppTheme.primary
                        font: AppTheme.bodyMedium
                        wrapMode: Text.Wrap
                    }
                    AnimatedButton {
                        objectName: "supportSendButton"
                        width: form.width
                        height: 52
                        variant: "primary"
                        text: controller.state === "sending" ? Tr.t("support.sending") : Tr.t("support.send")
                        action: controller.state === "sending" ? null : root.send
                    }
                }
            }

            Item {
                width: body.width
                height: 40
                Row {
                    id: direct
                    anchors.centerIn: parent
                    spacing: AppTheme.spaceSm
                    Icon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "send"
                        size: 16
                        color: AppTheme.at("white", 0.5)
                    }
                    AppText {
                        anchors.verticalCenter: parent.verticalCenter
                        text: Tr.t("support.direct")
                        color: AppTheme.at("white", 0.5)
                        font: AppTheme.bodyMedium
                    }
                }
                MouseArea {
                    objectName: "supportDirectButton"
                    anchors.fill: direct
                    anchors.margins: -8
                    cursorShape: Qt.PointingHandCursor
                    onClicked: ExternalLinks.open(snack, ExternalLinks.supportBotUrl)
                }
                Item {
                    x: direct.x - 8
                    y: direct.y - 4
                    width: direct.width + 16
                    height: direct.height + 8
                    FocusTarget {
                        objectName: "supportDirectFocus"
                        role: Accessible.Link
                        name: Tr.t("support.direct")
                        radius: AppTheme.radiusControl
                        onActivated: ExternalLinks.open(snack, ExternalLinks.supportBotUrl)
                    }
                }
            }

            StaggeredFadeSlide {
                index: 2
                width: body.width
                height: threadsPanel.visible ? threadsPanel.implicitHeight : 0
                SupportThreads {
                    id: threadsPanel
                    objectName: "supportThreads"
                    width: body.width
                    threads: root.threads
                }
            }
        }
    }

    SnackBar {
        id: snack
        objectName: "supportSnackBar"
    }
}

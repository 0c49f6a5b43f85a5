import QtQuick
import Orvex.Kit

// Every kit component in its states, over the animated sky, without signing in. `section`
// picks a page: "controls", "glass", "hero", "motion" or "busy" (`panels` glass panels over the
// sky, for the benchmark); "all" stacks every page in one scrolling column.
Item {
    id: root
    property string section: "all"
    property int panels: 6
    onPanelsChanged: GlassBackdrop.benchPanels = panels
    Component.onCompleted: GlassBackdrop.benchPanels = panels
    property alias sky: cosmicSky

    function openSheet() {
        return CosmicSheets.showCosmicSheet(root, "Bottom sheet", sheetContent)
    }
    implicitWidth: 430
    implicitHeight: 880

    // The pages stand on the sky, as in the client's window.
    CosmicSky {
        id: cosmicSky
        anchors.fill: parent
        running: OrvexMotion.enabled

        Flickable {
            anchors.fill: parent
            anchors.margins: AppTheme.spaceXl
            contentHeight: pages.height
            clip: true
            Column {
                id: pages
                width: parent.width
                spacing: AppTheme.space2xl
                Loader { width: parent.width; active: root.section === "controls" || root.section === "all"; visible: active; sourceComponent: controlsPage }
                Loader { width: parent.width; active: root.section === "glass" || root.section === "all"; visible: active; sourceComponent: glassPage }
                Loader { width: parent.width; active: root.section === "hero" || root.section === "all"; visible: active; sourceComponent: heroPage }
                Loader { width: parent.width; active: root.section === "motion" || root.section === "all"; visible: active; sourceComponent: motionPage }
                Loader { width: parent.width; height: root.height - 32; active: root.section === "busy"; visible: active; sourceComponent: busyPage }
            }
        }
    }
    SkyBlur {
        sky: cosmicSky.still
    }

    component Caption: AppText {
        color: AppTheme.muted
        font.family: AppTheme.fontFamily
        font.pixelSize: AppTheme.textTiny
        font.weight: Font.Bold
        font.letterSpacing: 1.2
        topPadding: AppTheme.spaceSnug
    }

    Component {
        id: controlsPage
        Column {
            spacing: AppTheme.spaceMd
            Caption { text: "ANIMATEDBUTTON" }
            AnimatedButton { width: parent.width; height: 48; text: "CONNECT"; icon: "bolt"; variant: "primary"; action: () => {} }
            AnimatedButton { width: parent.width; height: 48; text: "SECONDARY"; variant: "secondary"; action: () => {} }
            AnimatedButton { width: parent.width; height: 48; text: "DELETE"; icon: "delete"; variant: "danger"; action: () => {} }
            Row {
                spacing: AppTheme.spaceMd
                AnimatedButton { width: 122; height: 44; text: "OFF"; variant: "primary" }
                AnimatedButton { width: 122; height: 44; text: "OFF"; variant: "secondary" }
                AnimatedButton { width: 122; height: 44; text: "OFF"; variant: "danger" }
            }
            Caption { text: "PRIMARYACTIONBUTTON" }
            PrimaryActionButton { width: parent.width; text: "ACTIVATE PLAN"; icon: "lock_open"; action: () => {} }
            PrimaryActionButton { width: parent.width; text: "ACTIVATE PLAN"; icon: "lock_open" }
            Caption { text: "MINITOGGLE · STATUSBADGE · ICONTILE" }
            Row {
                spacing: AppTheme.spaceXl
                MiniToggle { value: true }
                MiniToggle { value: false }
                StatusBadge { text: "ACTIVE"; status: "active"; anchors.verticalCenter: parent.verticalCenter }
                StatusBadge { text: "INACTIVE"; status: "inactive"; anchors.verticalCenter: parent.verticalCenter }
            }
            Row {
                spacing: AppTheme.spaceMd
                IconTile { icon: "shield"; size: 28 }
                IconTile { icon: "language"; size: 28 }
                IconTile { icon: "dns"; size: 36 }
                IconTile { icon: "bolt"; size: 44 }
                LanguageToggle { anchors.verticalCenter: parent.verticalCenter }
            }
            Caption { text: "PRESSABLESPRING" }
            PressableSpring {
                width: parent.width
                height: 56
                Rectangle {
                    anchors.fill: parent
                    radius: AppTheme.radiusPanel
                    color: AppTheme.at(AppTheme.surface, 0.4)
                    border.color: AppTheme.at("white", 0.1)
                    AppText { anchors.centerIn: parent; text: "Press and hold"; color: AppTheme.textColor; font: AppTheme.bodyMedium }
                }
            }
        }
    }

    Component {
        id: glassPage
        Column {
            spacing: AppTheme.spaceLg
            CosmicSmallAppBar { width: parent.width; title: "Settings"; showBack: true }
            CosmicLargeAppBar { width: parent.width; showBack: true; Icon { name: "refresh"; size: 22 } }
            GlassCard {
                width: parent.width
                title: "Glass panel"
                subtitle: "Title, subtitle and badge"
                badge: StatusBadge { text: "ACTIVE"; status: "active" }
                AppText { text: "Content stretches to the panel's width."; color: AppTheme.textColor; font: AppTheme.bodyMedium; wrapMode: Text.Wrap }
            }
            GlassCard {
                width: parent.width
                accent: true
                elevated: true
                title: "Accent, elevated"
                AppText { text: "Red-tinted border and fill, deeper shadow."; color: AppTheme.textColor; font: AppTheme.bodyMedium; wrapMode: Text.Wrap }
            }
            GlassCard {
                width: parent.width
                badge: StatusBadge { text: "INACTIVE"; status: "inactive" }
                AppText { text: "Only a badge: the header row stays."; color: AppTheme.muted; font: AppTheme.bodyMedium }
            }
            GlassCard {
                width: parent.width
                AppText { text: "No header at all."; color: AppTheme.muted; font: AppTheme.bodyMedium }
            }
            Frosted {
                width: parent.width
                height: 56
                radius: AppTheme.radius2xl
                blur: 18
                Rectangle { anchors.fill: parent; radius: AppTheme.radius2xl; color: AppTheme.at(AppTheme.primary, 0.08) }
                AppText { x: 18; anchors.verticalCenter: parent.verticalCenter; text: "English"; color: AppTheme.textColor; font: AppTheme.bodyLarge }
                Icon { anchors.right: parent.right; anchors.rightMargin: 16; anchors.verticalCenter: parent.verticalCenter; name: "check_circle"; size: 22; color: AppTheme.primary }
            }
            AnimatedButton {
                width: parent.width
                variant: "secondary"
                text: "OPEN SHEET"
                action: () => root.openSheet()
            }
        }
    }

    Component {
        id: heroPage
        Column {
            spacing: AppTheme.spaceSm
            BrandHeader { width: parent.width }
            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: AppTheme.space3xl
                Column {
                    spacing: AppTheme.spaceSnug
                    PlanetHero { width: 170; height: 170; connected: false; action: () => {} }
                    Caption { anchors.horizontalCenter: parent.horizontalCenter; text: "DISCONNECTED" }
                }
                Column {
                    spacing: AppTheme.spaceSnug
                    PlanetHero { width: 170; height: 170; connected: true; action: () => {} }
                    Caption { anchors.horizontalCenter: parent.horizontalCenter; text: "CONNECTED" }
                }
            }
            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: AppTheme.space3xl
                AnimatedLogo { size: 110; glow: true }
                AnimatedLogo { size: 110; glow: false }
            }
        }
    }

    Component {
        id: motionPage
        Column {
            spacing: AppTheme.spaceCompact
            Caption { text: "STAGGEREDFADESLIDE" }
            Repeater {
                model: [0, 1, 2, 3, 4, 5]
                delegate: StaggeredFadeSlide {
                    id: entry
                    required property int modelData
                    index: modelData
                    width: parent.width
                    height: 52
                    Rectangle {
                        width: parent.width
                        height: 52
                        radius: AppTheme.radiusXl
                        color: AppTheme.at("white", 0.04)
                        border.color: AppTheme.at("white", 0.1)
                        Row {
                            x: 14
                            spacing: AppTheme.spaceMd
                            anchors.verticalCenter: parent.verticalCenter
                            IconTile { icon: "star"; size: 28 }
                            AppText { anchors.verticalCenter: parent.verticalCenter; text: "Entry " + (entry.modelData + 1); color: AppTheme.textColor; font: AppTheme.titleMedium }
                        }
                    }
                }
            }
        }
    }

    Component {
        id: busyPage
        Item {
            id: busy
            readonly property int panelCount: GlassBackdrop.benchPanels
            Grid {
                id: grid
                anchors.fill: parent
                columns: 2
                spacing: AppTheme.spaceMd
                Repeater {
                    model: busy.panelCount
                    delegate: GlassCard {
                        required property int index
                        width: parent ? (parent.width - 12) / 2 : 0
                        accent: index % 3 === 0
                        title: "Panel " + (index + 1)
                        subtitle: "glass over the sky"
                        AppText { text: "•"; color: AppTheme.primary; font.pixelSize: AppTheme.textMd }
                    }
                }
            }
            AnimatedButton {
                anchors.bottom: parent.bottom
                width: parent.width
                text: "CONNECT"
                action: () => {}
            }
        }
    }

    Component {
        id: sheetContent
        Column {
            spacing: AppTheme.spaceMd
            Repeater {
                model: 12
                delegate: GlassCard {
                    required property int index
                    width: parent.width
                    title: "Row " + (index + 1)
                }
            }
        }
    }
}

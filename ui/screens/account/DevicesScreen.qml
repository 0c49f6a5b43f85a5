pragma ComponentBehavior: Bound
import QtQuick
import Orvex
import Orvex.Kit

// The account's used device slots, each with the sheet of server groups a device could use.
Item {
    id: root
    property var routeQuery: ({})

    DevicesModel { id: slots }

    function openConfigSheet(n) {
        Haptics.selectionClick()
        const content = configSheetComponent.createObject(root, { slot: n })
        if (!content) return
        CosmicSheets.showCosmicSheet(root, Tr.t("devices.configTitle", [n]), content).then(() => content.destroy())
    }

    PageFrame {
        id: frame
        anchors.fill: parent
        flickable.objectName: "devicesScroller"
        header: CosmicSmallAppBar { title: Tr.t("devices.title") }

        StaggeredFadeSlide {
            id: entrance
            index: 0
            width: parent.width
            height: card.height
            GlassCard {
                id: card
                objectName: "devicesCard"
                width: parent.width
                elevated: true
                padding: AppTheme.space2xl
                radius: AppTheme.cardRadius
                title: Tr.t("devices.yourDevices")
                subtitle: Tr.t("devices.slotsInUse", [slots.used, slots.limit])

                AppText {
                    objectName: "devicesEmpty"
                    visible: slots.used <= 0
                    text: Tr.t("devices.empty")
                    color: AppTheme.muted
                    font.family: AppTheme.fontFamily
                    font.pixelSize: AppTheme.textMd
                    wrapMode: Text.Wrap
                }
                Column {
                    Repeater {
                        model: slots
                        delegate: DeviceSlotRow {
                            required slot
                            required property int index
                            width: parent ? parent.width : 0
                            divided: index > 0
                            onConfigRequested: root.openConfigSheet(slot)
                        }
                    }
                }
            }
        }
    }

    Component {
        id: configSheetComponent
        DeviceConfigSheet {
            onChosen: (name) => {
                CosmicSheets.closeTop(undefined)
                snack.show(Tr.t("devices.configSoon", [name]))
            }
        }
    }

    SnackBar {
        id: snack
        objectName: "devicesSnackBar"
    }
}

import QtQuick
import Orvex
import Orvex.Kit

// The tier, its data, devices and months, auto-renew and the price with the way to buy it.
GlassCard {
    id: root
    // SubscriptionLogic.plan of the selected tier
    property var plan: ({})
    property int gb: 0
    property int devices: 1
    property int months: 1
    property bool current: false
    readonly property var features: SubscriptionLogic.specLines(plan.id || "", L10n.language)
    signal planSelected(string id)
    signal gbChosen(int value)
    signal devicesChosen(int value)
    signal monthsChosen(int value)
    signal activateRequested()

    // A slider's new position, stored when it lands on another value.
    function choose(kind, position, maximum, stored, store) {
        const value = SubscriptionLogic.sliderValue(kind, position, maximum)
        if (value === stored) return
        Haptics.selectionClick()
        store(value)
    }

    TierPicker {
        selectedId: root.plan.id || ""
        onSelected: (id) => {
            Haptics.selectionClick()
            root.planSelected(id)
        }
    }
    Item { height: 16 }
    SpecLine { icon: "data_usage"; text: root.features.data; objectName: "subscriptionSpecData" }
    SpecLine { icon: "devices"; text: root.features.devices; objectName: "subscriptionSpecDevices" }
    SpecLine { icon: "restart_alt"; text: Tr.t("sub.monthlyReset") }
    Item { height: 10 }

    Caption {
        visible: root.plan.adjustable === true
        bottomPadding: AppTheme.spaceSnug
        text: Tr.t("sub.configure")
        color: AppTheme.primary
    }
    SliderBlock {
        id: dataSlider
        objectName: "subscriptionDataSlider"
        visible: root.plan.adjustable === true
        caption: Tr.t("sub.dataVolume")
        from: root.plan.gb || 0
        to: root.plan.dataMax || 0
        steps: root.plan.dataDivisions || 1
        value: root.gb
        minLabel: dataSlider.from + " " + Tr.t("sub.gb")
        maxLabel: dataSlider.to + " " + Tr.t("sub.gb")
        valueLabel: root.gb + " " + Tr.t("sub.gb")
        onMoved: (position) => root.choose("data", position, dataSlider.to, root.gb, (v) => root.gbChosen(v))
    }
    SliderBlock {
        id: deviceSlider
        objectName: "subscriptionDeviceSlider"
        visible: root.plan.deviceAdjustable === true
        caption: Tr.t("sub.deviceCount")
        from: root.plan.deviceMin || 1
        to: root.plan.deviceMax || 1
        steps: Math.max(1, deviceSlider.to - deviceSlider.from)
        value: root.devices
        minLabel: String(deviceSlider.from)
        maxLabel: String(deviceSlider.to)
        valueLabel: root.devices + " " + Tr.plural(root.devices, "sub.device")
        onMoved: (position) => root.choose("devices", position, deviceSlider.to, root.devices, (v) => root.devicesChosen(v))
    }
    Item {
        objectName: "subscriptionFixedDevices"
        visible: root.plan.deviceAdjustable !== true
        height: 52
        Caption {
            y: 4
            text: Tr.t("home.devices")
        }
        AppText {
            y: 22
            text: String(root.plan.devices || 0)
            color: AppTheme.textColor
            font.family: AppTheme.fontFamily
            font.pixelSize: AppTheme.text3xl
            font.weight: Font.Bold
        }
    }
    SliderBlock {
        objectName: "subscriptionMonthsSlider"
        caption: Tr.t("sub.months")
        from: 1
        to: 12
        steps: 11
        value: root.months
        minLabel: "1"
        maxLabel: "12"
        valueLabel: root.months + " " + Tr.plural(root.months, "sub.month")
        onMoved: (position) => root.choose("months", position, 12, root.months, (v) => root.monthsChosen(v))
    }
    AutoRenewRow {}
    Item { height: 8 }
    SummaryBox {
        plan: root.plan
        gb: root.gb
        devices: root.devices
        months: root.months
        current: root.current
        onActivateRequested: root.activateRequested()
    }

    component SpecLine: Row {
        id: line
        property string icon: ""
        property string text: ""
        spacing: AppTheme.spaceSm
        height: 26
        Icon {
            anchors.verticalCenter: parent.verticalCenter
            name: line.icon
            size: 16
            color: AppTheme.at("white", 0.5)
        }
        AppText {
            objectName: line.objectName + "Text"
            anchors.verticalCenter: parent.verticalCenter
            text: line.text
            color: AppTheme.at("white", 0.8)
            font.family: AppTheme.fontFamily
            font.pixelSize: AppTheme.textSm
        }
    }
}

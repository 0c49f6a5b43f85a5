import QtQuick
import Orvex
import Orvex.Kit

// The tier, its data, devices and months, auto-renew and the price with the way to buy it.
GlassCard {
    id: root
    // The configuration and the chosen tier's figures.
    property SubscriptionModel model: null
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
        selectedId: root.model.planId
        onSelected: (id) => {
            Haptics.selectionClick()
            root.planSelected(id)
        }
    }
    Item { height: 16 }
    LimitLine { icon: "data_usage"; text: root.model.limitData; objectName: "subscriptionLimitData" }
    LimitLine { icon: "devices"; text: root.model.limitDevices; objectName: "subscriptionLimitDevices" }
    LimitLine { icon: "restart_alt"; text: Tr.t("sub.monthlyReset") }
    Item { height: 10 }

    Caption {
        visible: root.model.adjustable
        bottomPadding: AppTheme.spaceSnug
        text: Tr.t("sub.configure")
        color: AppTheme.primary
    }
    SliderBlock {
        id: dataSlider
        objectName: "subscriptionDataSlider"
        visible: root.model.adjustable
        caption: Tr.t("sub.dataVolume")
        from: root.model.planGb
        to: root.model.dataMax
        steps: root.model.dataDivisions
        value: root.model.gb
        minLabel: dataSlider.from + " " + Tr.t("sub.gb")
        maxLabel: dataSlider.to + " " + Tr.t("sub.gb")
        valueLabel: root.model.gb + " " + Tr.t("sub.gb")
        onMoved: (position) => root.choose("data", position, dataSlider.to, root.model.gb, (v) => root.gbChosen(v))
    }
    SliderBlock {
        id: deviceSlider
        objectName: "subscriptionDeviceSlider"
        visible: root.model.deviceAdjustable
        caption: Tr.t("sub.deviceCount")
        from: root.model.deviceMin
        to: root.model.deviceMax
        steps: Math.max(1, deviceSlider.to - deviceSlider.from)
        value: root.model.devices
        minLabel: String(deviceSlider.from)
        maxLabel: String(deviceSlider.to)
        valueLabel: root.model.devices + " " + Tr.plural(root.model.devices, "sub.device")
        onMoved: (position) => root.choose("devices", position, deviceSlider.to, root.model.devices, (v) => root.devicesChosen(v))
    }
    Item {
        objectName: "subscriptionFixedDevices"
        visible: !root.model.deviceAdjustable
        height: 52
        Caption {
            y: 4
            text: Tr.t("home.devices")
        }
        AppText {
            y: 22
            text: String(root.model.planDevices)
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
        value: root.model.months
        minLabel: "1"
        maxLabel: "12"
        valueLabel: root.model.months + " " + Tr.plural(root.model.months, "sub.month")
        onMoved: (position) => root.choose("months", position, 12, root.model.months, (v) => root.monthsChosen(v))
    }
    AutoRenewRow {}
    Item { height: 8 }
    SummaryBox {
        model: root.model
        onActivateRequested: root.activateRequested()
    }

    component LimitLine: Row {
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

pragma ComponentBehavior: Bound
import QtQuick
import Orvex
import Orvex.Kit

// The four tiers in one row. Premium is always accented and carries the best-value pill.
Item {
    id: root
    property string selectedId: ""
    signal selected(string id)

    implicitHeight: 54
    Accessible.role: Accessible.Grouping
    Accessible.name: Tr.t("a11y.tiers")
    readonly property int selectedIndex: {
        const plans = SubscriptionService.plans
        for (let i = 0; i < plans.length; ++i) if (plans[i].id === root.selectedId) return i
        return -1
    }

    // Set while the arrows choose a tier: focus follows the choice to the new tier.
    property bool _arrowed: false
    function step(from, by) {
        const plans = SubscriptionService.plans
        const next = Math.max(0, Math.min(plans.length - 1, from + by))
        if (next === from || next < 0) return
        root._arrowed = true
        root.selected(plans[next].id)
    }

    Row {
        id: row
        y: 10
        width: root.width
        spacing: AppTheme.spaceSnug
        Repeater {
            id: tiers
            model: SubscriptionService.plans
            delegate: Item {
                id: tier
                required property var modelData
                required property int index
                readonly property bool isSelected: modelData.id === root.selectedId
                readonly property bool featured: modelData.id === "premium"
                objectName: "tier_" + modelData.id
                width: (row.width - 3 * row.spacing) / 4
                height: 42

                BoxShadow {
                    visible: tier.featured
                    anchors.centerIn: parent
                    width: parent.width
                    height: parent.height
                    radius: AppTheme.radiusLg
                    color: AppTheme.at(AppTheme.primary, tier.isSelected ? 0.45 : 0.22)
                    blur: tier.isSelected ? 16 : 10
                }
                Rectangle {
                    anchors.fill: parent
                    radius: AppTheme.radiusLg
                    color: tier.featured ? "transparent"
                                         : tier.isSelected ? AppTheme.at(AppTheme.primary, 0.18) : AppTheme.at("white", 0.03)
                    gradient: tier.featured ? featuredFill : null
                    border.width: tier.featured ? 1.6 : 1
                    border.color: tier.featured ? AppTheme.at(AppTheme.primary, tier.isSelected ? 0.95 : 0.6)
                                                : tier.isSelected ? AppTheme.at(AppTheme.primary, 0.6) : AppTheme.at("white", 0.1)
                    Behavior on border.color { ColorAnimation { duration: 200; easing.type: Easing.BezierSpline; easing.bezierCurve: [0.16, 1, 0.3, 1, 1, 1] } }
                    Behavior on color { ColorAnimation { duration: 200; easing.type: Easing.BezierSpline; easing.bezierCurve: [0.16, 1, 0.3, 1, 1, 1] } }
                    Gradient {
                        id: featuredFill
                        GradientStop { position: 0; color: AppTheme.at(AppTheme.primary, tier.isSelected ? 0.42 : 0.18) }
                        GradientStop { position: 1; color: AppTheme.at(AppTheme.secondary, tier.isSelected ? 0.35 : 0.12) }
                    }
                }
                AppText {
                    anchors.fill: parent
                    anchors.leftMargin: AppTheme.spaceXs
                    anchors.rightMargin: AppTheme.spaceXs
                    text: tier.modelData.name.toUpperCase()
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    color: tier.isSelected ? "white" : tier.featured ? AppTheme.softRed : AppTheme.at("white", 0.55)
                    font.family: AppTheme.displayFamily
                    font.pixelSize: AppTheme.textMd
                    font.weight: tier.featured ? Font.ExtraBold : Font.Bold
                    font.letterSpacing: 0.8
                    fontSizeMode: Text.HorizontalFit
                    minimumPixelSize: 8
                }
                Rectangle {
                    visible: tier.featured
                    anchors.horizontalCenter: parent.horizontalCenter
                    y: -height / 2
                    width: bestValue.implicitWidth + 10
                    height: 14
                    radius: AppTheme.radiusTick
                    color: AppTheme.primary
                    AppText {
                        id: bestValue
                        anchors.centerIn: parent
                        text: Tr.t("sub.bestValue")
                        color: "white"
                        font.family: AppTheme.fontFamily
                        font.pixelSize: AppTheme.textNano
                        font.weight: Font.Bold
                        font.letterSpacing: 0.5
                    }
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: root.selected(tier.modelData.id)
                }
                // One Tab stop for the row (the chosen tier); the arrows choose another.
                FocusTarget {
                    id: tierFocus
                    objectName: tier.objectName + "Focus"
                    role: Accessible.RadioButton
                    name: tier.modelData.name + (tier.featured ? ", " + Tr.t("sub.bestValue") : "")
                    checkable: true
                    checked: tier.isSelected
                    tabStop: tier.isSelected || (root.selectedIndex < 0 && tier.index === 0)
                    radius: AppTheme.radiusLg
                    onActivated: root.selected(tier.modelData.id)
                    Keys.onLeftPressed: root.step(tier.index, -1)
                    Keys.onUpPressed: root.step(tier.index, -1)
                    Keys.onRightPressed: root.step(tier.index, 1)
                    Keys.onDownPressed: root.step(tier.index, 1)
                    onCheckedChanged: if (checked && root._arrowed) {
                        root._arrowed = false
                        forceActiveFocus(Qt.TabFocusReason)
                    }
                }
            }
        }
    }
}

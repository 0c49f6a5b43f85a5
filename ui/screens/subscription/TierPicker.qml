pragma ComponentBehavior: Bound
import QtQuick
import Orvex

// The four tiers in one row. Premium is always accented and carries the best-value pill.
Item {
    id: root
    property string selectedId: ""
    signal selected(string id)

    implicitHeight: 54

    Row {
        id: row
        y: 10
        width: root.width
        spacing: 6
        Repeater {
            model: SubscriptionService.plans
            delegate: Item {
                id: tier
                required property var modelData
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
                    radius: 12
                    color: AppTheme.at(AppTheme.primary, tier.isSelected ? 0.45 : 0.22)
                    blur: tier.isSelected ? 16 : 10
                }
                Rectangle {
                    anchors.fill: parent
                    radius: 12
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
                    anchors.leftMargin: 4
                    anchors.rightMargin: 4
                    text: tier.modelData.name.toUpperCase()
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    color: tier.isSelected ? "white" : tier.featured ? "#FFFF5C5C" : AppTheme.at("white", 0.55)
                    font.family: AppTheme.displayFamily
                    font.pixelSize: 14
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
                    radius: 7
                    color: AppTheme.primary
                    AppText {
                        id: bestValue
                        anchors.centerIn: parent
                        text: Tr.t("sub.bestValue")
                        color: "white"
                        font.family: AppTheme.fontFamily
                        font.pixelSize: 8
                        font.weight: Font.Bold
                        font.letterSpacing: 0.5
                    }
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: root.selected(tier.modelData.id)
                }
            }
        }
    }
}

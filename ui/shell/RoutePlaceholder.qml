import QtQuick
import Orvex.Kit

// Stands in for a screen that is not built yet: names the route and lets the user go back.
Item {
    id: root
    property string routePath: ""
    property string routeLocation: ""

    CosmicSmallAppBar {
        id: bar
        width: parent.width
        title: root.routePath
    }
    GlassCard {
        anchors.centerIn: parent
        width: Math.min(parent.width - 40, 360)
        title: root.routePath
        subtitle: root.routeLocation !== root.routePath ? root.routeLocation : ""
    }
}

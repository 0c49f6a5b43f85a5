import QtQuick
import Orvex
import Orvex.Kit

// The planet that connects and disconnects, centred in the screen's width.
Item {
    id: hero
    // The screen's width: the planet takes a share of it.
    property real screenWidth: 0
    property bool connected: false
    property int vpnState: 0
    height: planet.height

    PlanetHero {
        id: planet
        objectName: "homePlanet"
        readonly property real side: Math.min(0.62 * hero.screenWidth, 260)
        width: side
        height: side
        x: (hero.width - side) / 2
        connected: hero.connected
        // The state a screen reader hears after the action: the status line's words.
        accessibleState: {
            const label = HomeLogic.statusLabel(hero.vpnState, VpnService.isSwitching, VpnService.switchingTo,
                                                VpnService.isReconnecting)
            return Tr.t(label.key, label.args)
        }
        action: HomeLogic.planetTappable(hero.vpnState, VpnService.isReconnecting) ? function() {
            Haptics.lightImpact()
            VpnService.toggleConnection()
        } : null
    }
}

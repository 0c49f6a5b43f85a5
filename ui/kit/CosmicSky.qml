import QtQuick
import Orvex

// The sky behind every screen in two parts: what stands still (the star field, the nebulas and
// the darkening toward the bottom) drawn once into a layer, and the meteors over it, so a frame
// in which only a meteor moves redraws one picture and a thin trail. `still` is what the frost
// blurs; `meteors` is the part that runs.
Item {
    id: root
    property alias running: moving.running
    readonly property alias still: still
    readonly property alias meteors: moving

    CosmicBackground {
        id: still
        anchors.fill: parent
        running: false
        layer.enabled: true
    }
    CosmicBackground {
        id: moving
        anchors.fill: parent
        meteorsOnly: true
    }
}

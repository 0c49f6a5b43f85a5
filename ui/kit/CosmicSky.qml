import QtQuick
import Orvex 1.0

// The sky behind every screen, with whatever stands on it (its children: the pages), drawn so
// that a frame in which only a meteor moves draws one picture and a few thin trails. What stands
// still (the star field, the nebulas, the darkening, and the pages over them) is drawn into one
// layer; the sky goes into it as colour alone, written without alpha, so the layer's alpha keeps
// how much of the sky the pages cover. The meteors are drawn over the layer and dimmed by that
// alpha: they pass behind the glass as if drawn under it. `still` is what the frost blurs; `meteors` is the part that runs.
Item {
    id: root
    property alias running: moving.running
    readonly property alias still: still
    readonly property alias meteors: moving
    default property alias content: pages.data

    Item {
        id: scene
        anchors.fill: parent
        layer.enabled: true
        // Its alpha is the pages' coverage, not a transparency: shown as it is, without blending.
        layer.effect: ShaderEffect {
            blending: false
            fragmentShader: "qrc:/assets/shaders/opaque.frag.qsb"
        }

        CosmicBackground {
            id: still
            anchors.fill: parent
            running: false
            colourOnly: true
        }
        Item {
            id: pages
            anchors.fill: parent
        }
    }
    CosmicBackground {
        id: moving
        anchors.fill: parent
        meteorsOnly: true
        cover: scene
    }
}

import QtQuick
import Orvex 1.0
import Orvex.Kit

// One blurred, downscaled copy of the sky for all glass panels: the blur costs the same with one
// panel or twenty. The sky is sampled at a quarter of its size, blurred once, and published
// through GlassBackdrop.
Item {
    id: root
    required property Item sky
    // Gaussian sigma in window pixels.
    property real sigma: 12
    readonly property int downscale: 4

    visible: true
    width: Math.max(1, Math.ceil(sky.width / downscale))
    height: Math.max(1, Math.ceil(sky.height / downscale))

    // The frost looks at a sky that stands still, without meteors: a meteor would redo the blur,
    // and every glass panel with it, on each frame it flies, for a trace too faint to see through
    // the frost. A sky that runs is copied without its meteors; any other is blurred as it is.
    Loader {
        id: still
        active: root.sky instanceof CosmicBackground && (root.sky as CosmicBackground).running
        width: root.sky.width
        height: root.sky.height
        sourceComponent: CosmicBackground { running: false }
    }
    readonly property Item blurSource: still.item ? still.item as Item : root.sky

    ShaderEffectSource {
        id: small
        sourceItem: root.blurSource
        hideSource: root.blurSource !== root.sky
        width: root.width
        height: root.height
        textureSize.width: root.width
        textureSize.height: root.height
        live: WindowExposure.exposed
        smooth: true
        visible: false
    }

    // A Gaussian of sigma / downscale in the small copy's pixels, across then down, by the kit's
    // precompiled blur pass: taps one pixel apart, reaching two sigmas on each side.
    ShaderEffect {
        id: across
        width: root.width
        height: root.height
        // Drawn only into the textures below: a copy renders its item even when it is hidden.
        visible: false
        property var source: small
        property vector2d offset: Qt.vector2d(1 / root.width, 0)
        property real sigma: root.sigma / root.downscale
        property real reach: Math.ceil(2 * sigma)
        property real tinted: 0
        property color tint: "transparent"
        fragmentShader: "qrc:/assets/shaders/blur_pass.frag.qsb"
    }
    ShaderEffectSource {
        id: acrossDone
        sourceItem: across
        width: root.width
        height: root.height
        live: WindowExposure.exposed
        smooth: true
        visible: false
    }
    ShaderEffect {
        id: blur
        width: root.width
        height: root.height
        visible: false
        property var source: acrossDone
        property vector2d offset: Qt.vector2d(0, 1 / root.height)
        property real sigma: root.sigma / root.downscale
        property real reach: Math.ceil(2 * sigma)
        property real tinted: 0
        property color tint: "transparent"
        fragmentShader: "qrc:/assets/shaders/blur_pass.frag.qsb"
    }

    ShaderEffectSource {
        id: blurred
        sourceItem: blur
        width: root.width
        height: root.height
        live: WindowExposure.exposed
        smooth: true
        visible: false
    }

    // Where the sky lies in the window; the sky is laid out once and moves only with the window.
    readonly property rect skyRect: {
        const s = root.sky
        s.x; s.y
        const p = s.mapToItem(null, 0, 0)
        return Qt.rect(p.x, p.y, Math.max(1, s.width), Math.max(1, s.height))
    }
    readonly property size windowSize: Qt.size(Math.max(1, Window.width), Math.max(1, Window.height))
    onSkyRectChanged: if (GlassBackdrop.source === blurred) GlassBackdrop.skyRect = skyRect
    onWindowSizeChanged: if (GlassBackdrop.source === blurred) GlassBackdrop.windowSize = windowSize

    Component.onCompleted: {
        GlassBackdrop.sky = root.sky
        GlassBackdrop.skyRect = root.skyRect
        GlassBackdrop.windowSize = root.windowSize
        GlassBackdrop.source = blurred
    }
    Component.onDestruction: {
        if (GlassBackdrop.source === blurred) {
            GlassBackdrop.source = null
            GlassBackdrop.sky = null
        }
    }
}

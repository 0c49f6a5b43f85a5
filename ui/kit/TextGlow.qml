import QtQuick

// A soft shadow behind a glyph or text (no offset), cut from the source's own shape and drawn
// under it: place it before the source, filling it. `blur` is the reach of the shadow in pixels;
// the shadow is a Gaussian of about a third of that, in two precompiled passes whose sample count
// does not follow `blur`, so animating it builds no shader.
Item {
    id: root
    required property Item source
    property color color: "black"
    property real blur: 10

    readonly property real pad: Math.ceil(blur)
    // Twelve taps cover the reach on each side, a couple of pixels apart.
    readonly property real tapStep: Math.max(1, blur) / 12
    readonly property real sigmaTaps: (blur + 1) / 3.3333 / tapStep

    ShaderEffectSource {
        id: shape
        sourceItem: root.source
        sourceRect: Qt.rect(-root.pad, -root.pad, root.source.width + 2 * root.pad, root.source.height + 2 * root.pad)
        width: sourceRect.width
        height: sourceRect.height
        visible: false
        smooth: true
    }
    ShaderEffect {
        id: across
        width: shape.width
        height: shape.height
        // Drawn only into the texture below: a copy renders its item even when it is hidden.
        visible: false
        property var source: shape
        property vector2d offset: Qt.vector2d(root.tapStep / Math.max(1, width), 0)
        property real sigma: root.sigmaTaps
        property real reach: 12
        property real tinted: 0
        property color tint: "transparent"
        fragmentShader: "qrc:/assets/shaders/blur_pass.frag.qsb"
    }
    ShaderEffectSource {
        id: acrossDone
        sourceItem: across
        width: across.width
        height: across.height
        visible: false
        smooth: true
    }
    ShaderEffect {
        x: -root.pad
        y: -root.pad
        width: shape.width
        height: shape.height
        property var source: acrossDone
        property vector2d offset: Qt.vector2d(0, root.tapStep / Math.max(1, height))
        property real sigma: root.sigmaTaps
        property real reach: 12
        property real tinted: 1
        property color tint: root.color
        fragmentShader: "qrc:/assets/shaders/blur_pass.frag.qsb"
    }
}

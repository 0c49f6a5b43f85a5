import QtQuick
import Orvex.Kit

// Clips its content to a rounded rectangle and shows, behind it, the blurred sky that lies
// behind the panel. The blur itself is shared (SkyBlur); a panel only samples it, so panels add
// no blur passes of their own. Where the panel lies on the sky is found on the GPU from its own
// transform, so a panel that moves, or sits on a page that moves, runs no script for it.
Item {
    id: root
    property real radius: 0
    property real bottomRadius: radius
    // Gaussian sigma the panel asks for (10 to 24); every panel shares the one blurred copy.
    property real blur: 10
    default property alias content: holder.data

    ShaderEffect {
        id: backdrop
        anchors.fill: parent
        visible: source !== null && GlassBackdrop.sky !== null
        property var source: GlassBackdrop.source
        property rect skyRect: GlassBackdrop.skyRect
        property size windowSize: GlassBackdrop.windowSize
        property size itemSize: Qt.size(width, height)
        property real radius: root.radius
        property real bottomRadius: root.bottomRadius
        vertexShader: "qrc:/assets/shaders/frosted.vert.qsb"
        fragmentShader: "qrc:/assets/shaders/frosted.frag.qsb"
    }

    Item {
        id: holder
        anchors.fill: parent
    }
}

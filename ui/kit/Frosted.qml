import QtQuick
import Orvex

// Clips its content to a rounded rectangle and shows, behind it, the blurred sky that lies
// behind the panel. The blur itself is shared (SkyBlur); a panel only samples it, so panels add
// no blur passes of their own and animate without repainting anything else.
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
        property rect region: {
            GlassBackdrop.frame
            const sky = GlassBackdrop.sky
            if (!sky || sky.width <= 0 || sky.height <= 0 || root.width <= 0) return Qt.rect(0, 0, 1, 1)
            const p = root.mapToItem(sky, 0, 0)
            return Qt.rect(p.x / sky.width, p.y / sky.height, root.width / sky.width, root.height / sky.height)
        }
        property size itemSize: Qt.size(width, height)
        property real radius: root.radius
        property real bottomRadius: root.bottomRadius
        fragmentShader: "qrc:/assets/shaders/frosted.frag.qsb"
    }

    Item {
        id: holder
        anchors.fill: parent
    }
}

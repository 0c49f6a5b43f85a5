import QtQuick
import Orvex.Kit

// Shown while the session is being restored; the router's redirect leaves it.
Item {
    id: root
    property real t

    NumberAnimation on t {
        from: 0
        to: 1
        duration: 1200
        running: true
    }

    function curve(points, x) {
        // Cubic Bézier easing y(x) for control points (x1, y1, x2, y2).
        let lo = 0, hi = 1, s = x
        for (let i = 0; i < 24; ++i) {
            s = (lo + hi) / 2
            const bx = 3 * (1 - s) * (1 - s) * s * points[0] + 3 * (1 - s) * s * s * points[2] + s * s * s
            if (bx < x) lo = s; else hi = s
        }
        return 3 * (1 - s) * (1 - s) * s * points[1] + 3 * (1 - s) * s * s * points[3] + s * s * s
    }

    Column {
        id: group
        anchors.centerIn: parent
        opacity: root.curve(AppTheme.easeIn, root.t)
        scale: 0.85 + 0.15 * root.curve(AppTheme.easeOut, root.t)
        spacing: 0

        AnimatedLogo {
            anchors.horizontalCenter: parent.horizontalCenter
            size: 210
            glow: true
        }
        Item { width: 1; height: 24 }
        AppText {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "OrvexProxy"
            color: "white"
            font.family: AppTheme.headlineSmall.family
            font.pixelSize: AppTheme.headlineSmall.pixelSize
            font.weight: Font.Bold
            font.letterSpacing: 4
        }
        Item { width: 1; height: 8 }
        AppText {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Private. Fast. Yours."
            color: AppTheme.primary
            font.family: AppTheme.bodySmall.family
            font.pixelSize: AppTheme.bodySmall.pixelSize
            font.letterSpacing: 2
        }
    }
}

import QtQuick
import QtTest
import Orvex
import Orvex.Kit

// A hairline is seen at any scale: at least one device pixel, whatever thickness it is asked for.
Item {
    id: root
    width: 120
    height: 40

    Component {
        id: lineOnBlack
        Rectangle {
            property alias line: line
            width: 100
            height: 10
            color: "black"
            Hairline {
                id: line
                y: 4
                width: parent.width
                leftInset: 0
                rightInset: 0
                lineColor: "white"
            }
        }
    }

    TestCase {
        name: "Hairline"
        when: windowShown

        function test_drawnAtOneDevicePixelAtLeast_data() {
            return [
                { tag: "half a pixel, as the settings' rows ask", thickness: 0.5 },
                { tag: "a tenth", thickness: 0.1 },
                { tag: "one pixel", thickness: 1 },
            ]
        }
        function test_drawnAtOneDevicePixelAtLeast(data) {
            const box = createTemporaryObject(lineOnBlack, root)
            box.line.thickness = data.thickness
            const onePixel = 1 / Screen.devicePixelRatio
            verify(box.line.height >= onePixel - 1e-6, "takes " + box.line.height + " of " + onePixel)
            // And it shows: the row it is drawn on is lit, at full strength somewhere along it.
            const image = grabImage(box)
            let brightest = 0
            for (let x = 10; x < 90; ++x)
                for (let y = 3; y <= 5; ++y)
                    brightest = Math.max(brightest, image.red(Math.round(x * Screen.devicePixelRatio),
                                                              Math.round(y * Screen.devicePixelRatio)))
            verify(brightest >= 250, "brightest pixel on the line's row: " + brightest)
        }
    }
}

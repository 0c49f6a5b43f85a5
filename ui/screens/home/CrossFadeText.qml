import QtQuick
import Orvex.Kit

// A one-line text whose changes cross-fade: the old text fades out while the new one fades in.
// The shown text carries `currentName` as its object name.
Item {
    id: fade
    property string text: ""
    property color color: "white"
    property real pixelSize: AppTheme.textXs
    property int weight: Font.Normal
    property real letterSpacing: 0
    property string family: AppTheme.fontFamily
    property int alignment: Text.AlignHCenter
    property string currentName: ""
    property int duration: 250
    // Shrink a text that does not fit instead of cutting it.
    property bool fit: false
    property bool _firstShown: true

    onTextChanged: {
        const hidden = _firstShown ? second : first
        hidden.text = text
        _firstShown = !_firstShown
    }
    Component.onCompleted: first.text = text

    AppText {
        id: first
        objectName: fade._firstShown ? fade.currentName : ""
        width: parent.width
        anchors.verticalCenter: parent.verticalCenter
        opacity: fade._firstShown ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: fade.duration; easing.type: Easing.BezierSpline; easing.bezierCurve: [0.16, 1, 0.3, 1, 1, 1] } }
        color: fade.color
        horizontalAlignment: fade.alignment
        elide: fade.fit ? Text.ElideNone : Text.ElideRight
        fontSizeMode: fade.fit ? Text.HorizontalFit : Text.FixedSize
        minimumPixelSize: 10
        font.family: fade.family
        font.pixelSize: fade.pixelSize
        font.weight: fade.weight
        font.letterSpacing: fade.letterSpacing
    }
    AppText {
        id: second
        objectName: fade._firstShown ? "" : fade.currentName
        width: parent.width
        anchors.verticalCenter: parent.verticalCenter
        opacity: fade._firstShown ? 0 : 1
        Behavior on opacity { NumberAnimation { duration: fade.duration; easing.type: Easing.BezierSpline; easing.bezierCurve: [0.16, 1, 0.3, 1, 1, 1] } }
        color: fade.color
        horizontalAlignment: fade.alignment
        elide: fade.fit ? Text.ElideNone : Text.ElideRight
        fontSizeMode: fade.fit ? Text.HorizontalFit : Text.FixedSize
        minimumPixelSize: 10
        font.family: fade.family
        font.pixelSize: fade.pixelSize
        font.weight: fade.weight
        font.letterSpacing: fade.letterSpacing
    }
}

import QtQuick
import QtQuick.Window

// What one full-window picture costs a software rasteriser per frame, beside the bare animated
// window: the last command-line argument picks what lies under the moving bar.
//   bare      the window's clear colour alone
//   rect      an opaque solid rectangle over the whole window
//   layer     one full-window layer (a gradient and 300 dots drawn once into it)
//   layers    that layer and a second, mostly transparent one over it (two panels)
Window {
    width: 430
    height: 880
    visible: true
    color: "#05030A"
    readonly property string mode: Qt.application.arguments[Qt.application.arguments.length - 1]

    Rectangle {
        anchors.fill: parent
        visible: mode === "rect"
        color: "#102030"
    }
    Item {
        anchors.fill: parent
        visible: mode === "layer" || mode === "layers"
        layer.enabled: visible
        Rectangle {
            anchors.fill: parent
            gradient: Gradient {
                GradientStop { position: 0; color: "#203040" }
                GradientStop { position: 1; color: "#000010" }
            }
        }
        Repeater {
            model: 300
            Rectangle { required property int index; x: (index * 37) % 430; y: (index * 91) % 880; width: 2; height: 2; color: "white" }
        }
    }
    Item {
        anchors.fill: parent
        visible: mode === "layers"
        layer.enabled: visible
        Rectangle { x: 20; y: 100; width: 390; height: 200; radius: 20; color: "#40ffffff" }
        Rectangle { x: 20; y: 600; width: 390; height: 200; radius: 20; color: "#40ffffff" }
    }
    Rectangle {
        width: 40
        height: 4
        y: 300
        color: "white"
        NumberAnimation on x { from: 0; to: 390; duration: 2000; loops: Animation.Infinite }
    }
}

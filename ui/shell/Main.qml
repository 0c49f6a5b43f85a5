import QtQuick
import QtQuick.Window

Window {
    id: root
    title: "OrvexProxy"
    width: 430
    height: 880
    minimumWidth: 360
    minimumHeight: 640
    visible: true
    color: "#05030A"

    // Later work mounts the background and the router here.
    Item {
        id: content
        anchors.fill: parent
    }
}

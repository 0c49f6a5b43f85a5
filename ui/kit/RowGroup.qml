pragma ComponentBehavior: Bound
import QtQuick
import Orvex.Kit

// A glass panel of rows (settings, profile): no padding, radius 28, a hairline between rows.
// Rows are the group's children; hidden rows take no line.
GlassCard {
    id: root
    padding: 0
    radius: AppTheme.cardRadius
    default property alias rows: rowColumn.data

    Item {
        implicitHeight: rowColumn.implicitHeight
        height: rowColumn.implicitHeight
        Column {
            id: rowColumn
            width: parent.width
            onChildrenChanged: {
                for (let i = 0; i < children.length; ++i) {
                    const c = children[i]
                    c.width = Qt.binding(() => rowColumn.width)
                }
            }
        }
        // The lines sit between visible rows; they are drawn over the rows, not between them in
        // the column, so that a row's own height stays as it is.
        Repeater {
            model: rowColumn.children.length
            Hairline {
                required property int index
                readonly property Item row: rowColumn.children[index] || null
                readonly property bool firstVisible: {
                    for (let i = 0; i < rowColumn.children.length; ++i)
                        if (rowColumn.children[i].visible) return rowColumn.children[i] === row
                    return false
                }
                visible: row !== null && row.visible && !firstVisible
                y: row ? row.y : 0
                width: parent.width
                leftInset: 16
                rightInset: 0
                thickness: 0.5
                lineColor: AppTheme.at("white", 0.08)
            }
        }
    }
}

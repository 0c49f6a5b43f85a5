pragma Singleton
import QtQuick

// Opens bottom sheets. showCosmicSheet(context, title, content) opens a CosmicSheet over the
// window of `context`, with `content` a Component or an Item, and returns a Promise for the value
// the sheet was closed with (undefined when dismissed). Content closes its sheet with
// CosmicSheets.closeTop(value).
QtObject {
    id: sheets
    property var open: []
    // By its file, not by its type: a singleton that used the module's types would wait for the
    // module's documents, which wait for it.
    readonly property Component sheetComponent: Qt.createComponent(Qt.resolvedUrl("CosmicSheet.qml"))

    function showCosmicSheet(context, title, content) {
        return new Promise((resolve) => {
            const isComponent = content && typeof content.createObject === "function"
            const sheet = sheetComponent.createObject(context, {
                title: title,
                contentComponent: isComponent ? content : null,
                contentItemToShow: isComponent ? null : content
            })
            if (!sheet) {
                resolve(undefined)
                return
            }
            open = open.concat([sheet])
            sheet.finished.connect((value) => {
                open = open.filter((s) => s !== sheet)
                resolve(value)
            })
            sheet.open()
        })
    }

    function closeTop(value) {
        if (open.length > 0) open[open.length - 1].closeWith(value)
    }

    function topSheet() {
        return open.length > 0 ? open[open.length - 1] : null
    }
}

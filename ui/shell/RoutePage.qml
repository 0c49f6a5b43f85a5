import QtQuick
import Orvex

// One routed page: loads the route's screen (or the placeholder) with a transparent background,
// so the sky shows through. Screens may declare `routeQuery` (the location's query parameters),
// `initialPlan` (the "plan" parameter of "/subscription", or "" for none) and `document`
// ("terms" or "privacy" for the legal routes); they are set as soon as the screen is created.
Item {
    id: root
    property var entry: ({})
    readonly property string path: entry && entry.path ? entry.path : ""
    // A page goes once its stack has finished with it: what only it drew can be let go.
    Component.onDestruction: WindowUpkeep.pagesDropped()

    Loader {
        id: loader
        anchors.fill: parent
        Component.onCompleted: {
            const props = {}
            const url = Router.screenUrl(root.path)
            if (url.endsWith("RoutePlaceholder.qml")) {
                props.routePath = root.path
                props.routeLocation = root.entry.location
            }
            setSource(url, props)
        }
        onLoaded: {
            const query = root.entry.query || {}
            if (item.hasOwnProperty("routeQuery")) item.routeQuery = query
            if (item.hasOwnProperty("initialPlan")) item.initialPlan = query.plan !== undefined ? query.plan : ""
            if (item.hasOwnProperty("document") && root.path.startsWith("/legal/")) item.document = root.path.substring(7)
        }
    }
}

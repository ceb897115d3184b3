import QtQuick

// An alert (AlertDialog) made the first time it is wanted, and kept: loaded
// by URL, since the alert type named in a window's or an input bar's file is
// compiled with it, imports and all, before the window's first frame.
//
//     AlertOnDemand { alertName: "micErrorAlert"; title: model.errorMessage
//                     shown: model.showErrorAlert; onClosed: model.dismissError() }
Loader {
    id: root

    // The alert's objectName, title and message, and whether it shows.
    property string alertName
    property string title
    property string message
    property bool shown: false
    // At most this wide (within its window, less 48); the alert's own width when 0.
    property real maximumWidth: 0

    signal closed()

    // Its source is set the first time it shows, and the alert's closing is
    // connected when it is made: a window and its input bar hold several of
    // these, nearly all of which never show.
    active: false
    onShownChanged: if (shown) make()
    Component.onCompleted: if (shown) make()
    function make() {
        if (active)
            return
        setSource("AlertDialog.qml", { objectName: alertName, title: title, message: message, shown: shown })
        active = true
    }
    onLoaded: {
        item.title = Qt.binding(() => root.title)
        item.message = Qt.binding(() => root.message)
        item.shown = Qt.binding(() => root.shown)
        if (root.maximumWidth > 0)
            item.width = Qt.binding(() => Math.min(root.maximumWidth, item.parent ? item.parent.width - 48
                                                                               : root.maximumWidth))
        item.closed.connect(root.closed)
    }
}

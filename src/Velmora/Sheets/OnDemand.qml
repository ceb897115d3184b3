import QtQuick

// A sheet, alert or menu made the first time it is wanted or shown, and kept
// from then on: most windows never show most of theirs, and building them
// with the window or screen would delay its first frame.
Loader {
    property bool wanted: false

    active: false
    onWantedChanged: if (wanted) active = true
    Component.onCompleted: if (wanted) active = true

    function show() {
        active = true
        item.open()
    }
}

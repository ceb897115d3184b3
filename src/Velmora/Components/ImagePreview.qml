import QtQuick
import QtQuick.Controls
import Velmora.Theme

// A large preview of an image file over its window, open while `source` is
// set; Escape, a click or the close button close it.
Popup {
    id: root

    property url source

    parent: Overlay.overlay
    modal: true
    // Escape reaches a popup only while it holds the keyboard.
    focus: true
    onSourceChanged: if (source.toString().length > 0) open(); else close()
    anchors.centerIn: parent
    width: parent ? parent.width * 0.9 : 600
    height: parent ? parent.height * 0.9 : 400
    padding: 0
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    background: Rectangle { radius: 10; color: Theme.windowBackground }
    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.55) }
    SheetFocus { popup: root; name: qsTr("Image") }

    Image {
        anchors.fill: parent
        anchors.margins: 12
        source: root.source
        fillMode: Image.PreserveAspectFit
        asynchronous: true
        smooth: true
        // In the Tab order; Space and Return press it.
        activeFocusOnTab: true
        Accessible.role: Accessible.Button
        Accessible.name: qsTr("Close Preview")
        Accessible.onPressAction: root.close()
        MouseArea { anchors.fill: parent; onClicked: root.close() }
    }
}

import QtQuick
import QtQuick.Controls
import Velmora.Theme
import Velmora.Sheets

// A screen of another module (found by its type name) as a sheet over the
// main window, as large as the window allows up to its preferred size. The
// screen's done() signal or Escape closes it; each opening builds it anew.
Popup {
    id: root

    property string screenName
    property int preferredWidth: 640
    property int preferredHeight: 800

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    focus: true
    padding: 0
    width: Math.min(preferredWidth, parent ? parent.width - 48 : preferredWidth)
    height: Math.min(preferredHeight, parent ? parent.height - 48 : preferredHeight)
    closePolicy: Popup.CloseOnEscape

    Overlay.modal: Rectangle { color: Theme.dark ? "#80000000" : "#33000000" }
    // Named by the screen's title (sheetTitle), when it gives one.
    SheetFocus {
        popup: root
        name: screenLoader.item && screenLoader.item.sheetTitle !== undefined ? screenLoader.item.sheetTitle : ""
    }
    background: Rectangle {
        radius: 14
        color: Theme.primaryBackground
        border.width: 1
        border.color: Theme.controlBorderColor
    }

    contentItem: Loader {
        id: screenLoader
        objectName: "screenSheetLoader:" + root.screenName
        clip: true
        active: root.visible
        source: ScreenDirectory.url(root.screenName)
        Connections {
            target: screenLoader.item
            ignoreUnknownSignals: true
            function onDone() { root.close() }
        }
    }
}

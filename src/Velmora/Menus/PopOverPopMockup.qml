import QtQuick
import QtQuick.Controls
import Velmora.Sheets
import Velmora.Theme
import Velmora.Menus

// A button that opens an arrowless popover menu whose "More Options" row opens a
// second one beside it.
DialogButton {
    id: root

    property bool showOuterPopover: false
    readonly property alias outer: outer

    text: qsTr("Show Menu")
    icon.source: "image://symbol/list.bullet?color=" + String(Theme.textPrimary).substring(1)
    onClicked: showOuterPopover = true

    OuterPopoverContent {
        id: outer
        objectName: "outerPopover"
        isPresented: root.showOuterPopover
        onDismissed: root.showOuterPopover = false
    }
}

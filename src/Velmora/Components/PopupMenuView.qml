import QtQuick
import QtQuick.Controls
import Velmora.Theme
import Velmora.Components

// A button showing a label that opens and closes a popover with content:
// each press toggles it; a click elsewhere or Escape closes it.
AbstractButton {
    id: root

    property Component label
    property Component content
    readonly property bool isPresented: popover.opened

    implicitWidth: labelLoader.implicitWidth + 16
    implicitHeight: Math.max(28, labelLoader.implicitHeight + 8)
    onClicked: popover.opened ? popover.close() : popover.open()

    contentItem: Loader { id: labelLoader; sourceComponent: root.label }
    background: Rectangle {
        radius: 8
        color: root.down || popover.opened ? Theme.fillTertiary : root.hovered ? Theme.fillQuaternary : "transparent"
    }

    Popup {
        id: popover
        objectName: "popover"
        y: root.height + 4
        padding: 10
        // A press on the button itself is not outside: the button closes it.
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent
        background: Rectangle {
            radius: 8
            color: Theme.primaryBackground
            border.width: 1
            border.color: Theme.controlBorderColor
        }
        contentItem: Loader { sourceComponent: root.content }
    }
}

import QtQuick
import QtQuick.Controls
import Velmora.Theme
import Velmora.Components

// A small "info.circle" button; each click shows or hides its text in a
// popup beside it.
AbstractButton {
    id: root

    property string content
    property bool showPopover: false

    implicitWidth: 20
    implicitHeight: 20
    Accessible.name: qsTr("Info")
    onClicked: showPopover = !showPopover

    contentItem: Item {
        SymbolImage { anchors.centerIn: parent; name: "info.circle"; size: 13; color: Theme.textTertiary }
    }
    background: Item {}

    Popup {
        objectName: "infoPopover"
        visible: root.showPopover
        y: root.height + 4
        padding: 12
        width: Math.min(280, label.implicitWidth + 24)
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent
        onClosed: root.showPopover = false
        background: Rectangle {
            radius: 8
            color: Theme.primaryBackground
            border.width: 1
            border.color: Theme.controlBorderColor
        }
        contentItem: Text {
            id: label
            text: root.content
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: Theme.callout
            color: Theme.textPrimary
        }
    }
}

import QtQuick
import QtQuick.Controls
import Velmora.Theme

// The standard 44-point close button of a sheet: a cross on a soft circle.
AbstractButton {
    id: root

    implicitWidth: 44
    implicitHeight: 44
    hoverEnabled: true
    // In the Tab order; a click leaves the focus where it is.
    focusPolicy: Qt.TabFocus
    Accessible.name: qsTr("Close")
    Accessible.role: Accessible.Button

    contentItem: Item {
        Rectangle {
            anchors.fill: parent
            radius: width / 2
            color: root.down ? Theme.buttonPressed : Theme.fillTertiary
        }
        SymbolImage {
            anchors.centerIn: parent
            name: "xmark"
            size: 15
            color: Theme.textPrimary
        }
    }
    background: null
}

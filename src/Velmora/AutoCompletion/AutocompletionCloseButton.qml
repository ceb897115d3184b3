import QtQuick
import QtQuick.Controls
import Velmora.Theme

// The result window's close button: a bold cross on a round plate. Escape
// presses it while the window has the focus.
AbstractButton {
    id: control

    signal close()

    objectName: "closeButton"
    implicitWidth: 26
    implicitHeight: 26
    focusPolicy: Qt.TabFocus
    Accessible.name: qsTr("Close")
    onClicked: control.close()

    Shortcut {
        sequence: "Escape"
        onActivated: control.close()
    }

    contentItem: Item {
        SymbolImage {
            anchors.centerIn: parent
            name: "xmark"
            size: 12
            color: Theme.textSecondary
        }
    }
    background: Rectangle {
        radius: width / 2
        color: control.hovered ? Theme.fillTertiary : Theme.secondaryBackground
        border.width: 1
        border.color: Theme.controlBorderColor
    }
}

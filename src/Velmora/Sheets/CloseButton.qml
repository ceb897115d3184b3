import QtQuick
import QtQuick.Controls
import Velmora.Theme

// The circular close control of sheets and panels: a 34-point filled circle
// with a cross in a 40-point clickable circle. Emits clicked; reads "Close".
AbstractButton {
    id: root

    implicitWidth: 40
    implicitHeight: 40
    hoverEnabled: true
    // In the Tab order; a click leaves the focus where it is.
    focusPolicy: Qt.TabFocus
    Accessible.name: qsTr("Close")
    Accessible.role: Accessible.Button

    contentItem: Item {
        Rectangle {
            anchors.centerIn: parent
            width: 34
            height: 34
            radius: 17
            color: root.down ? Theme.buttonPressed : (root.hovered ? Theme.tertiaryBGColor : Theme.secondaryBackground)
            border.width: 1
            border.color: Theme.controlBorderColor
        }
        SymbolImage {
            anchors.centerIn: parent
            name: "xmark"
            size: 14
            color: Theme.textSecondary
        }
    }
    background: null
}

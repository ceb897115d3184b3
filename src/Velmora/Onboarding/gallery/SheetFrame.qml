import QtQuick
import Velmora.Theme

// A sheet as a main window presents it: a card over the dimmed window.
Rectangle {
    id: root

    property int sheetWidth: 600
    property int sheetHeight: 540
    default property alias content: card.data

    implicitWidth: sheetWidth + 80
    implicitHeight: sheetHeight + 80
    color: Theme.windowBackground

    Rectangle {
        anchors.fill: parent
        color: Theme.dark ? "#80000000" : "#33000000"
    }
    Rectangle {
        id: card
        anchors.centerIn: parent
        width: root.sheetWidth
        height: root.sheetHeight
        radius: 14
        clip: true
        color: Theme.primaryBackground
        border.width: 1
        border.color: Theme.controlBorderColor
    }
}

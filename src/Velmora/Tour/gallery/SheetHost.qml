import QtQuick
import QtQuick.Controls
import Velmora.Sheets
import Velmora.Theme

// A window of the application presenting a sheet: the sheet on a card over
// the dimmed window. Closing the sheet (open false) leaves the window and a
// button that presents the sheet again, made afresh.
Rectangle {
    id: root

    property int sheetWidth: 600
    property int sheetHeight: 540
    property Component sheet
    property bool open: true
    property string reopenText: "Show Again"
    readonly property alias sheetItem: loader.item

    implicitWidth: sheetWidth + 80
    implicitHeight: sheetHeight + 80
    color: Theme.windowBackground

    Rectangle {
        anchors.fill: parent
        visible: root.open
        color: Theme.dark ? "#80000000" : "#33000000"
    }
    Rectangle {
        id: card
        anchors.centerIn: parent
        width: root.sheetWidth
        height: root.sheetHeight
        visible: root.open
        radius: 14
        clip: true
        color: Theme.primaryBackground
        border.width: 1
        border.color: Theme.controlBorderColor
        Loader {
            id: loader
            anchors.fill: parent
            active: root.open
            sourceComponent: root.sheet
            onLoaded: item.forceActiveFocus()
        }
    }
    DialogButton {
        objectName: "reopenButton"
        anchors.centerIn: parent
        visible: !root.open
        text: root.reopenText
        onClicked: root.open = true
    }
}

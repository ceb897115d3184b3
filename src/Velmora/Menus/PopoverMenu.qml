import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Theme

// A popover attached to the item it is declared in (its trigger): a plain
// floating menu without an arrow, under the trigger, or beside it for a
// submenu (side true). It is open while isPresented is true; a click outside
// or Escape closes it and says `dismissed`, for the owner to write false into
// its flag. A menu opened beside another stays with it: a click in either
// keeps both.
Popup {
    id: root

    property bool isPresented: false
    property bool side: false
    property Item trigger: parent
    property real minimumWidth: 180
    default property alias content: column.data

    x: side ? (trigger ? trigger.width + 8 : 0) : 0
    y: side ? -topPadding : (trigger ? trigger.height + 4 : 0)
    width: Math.max(minimumWidth, implicitWidth)
    padding: 12
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    // Escape reaches the menu opened last, then the one under it.
    focus: true

    signal dismissed()

    onIsPresentedChanged: isPresented ? open() : close()
    Component.onCompleted: if (isPresented) open()
    onClosed: if (isPresented) dismissed()

    background: Rectangle {
        radius: 10
        color: Theme.primaryBackground
        border.width: 1
        border.color: Theme.controlBorderColor
        Rectangle {
            z: -1
            anchors.fill: parent
            anchors.topMargin: 2
            anchors.bottomMargin: -3
            radius: parent.radius + 1
            color: Theme.shadow
            opacity: 0.5
        }
    }
    contentItem: ColumnLayout {
        id: column
        spacing: 8
    }
}

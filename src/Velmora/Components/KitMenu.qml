import QtQuick
import QtQuick.Controls
import Velmora.Theme

// A context or drop-down menu in the kit's look (rows of body text, a
// destructive row in red), for the few places that use the platform-style
// popup menu rather than the floating menu.
Menu {
    id: menu

    padding: 4
    background: Rectangle {
        implicitWidth: 180
        radius: 8
        color: Theme.primaryBackground
        border.width: 1
        border.color: Theme.controlBorderColor
    }
    delegate: MenuItem {
        id: row
        property bool destructive: action && action.destructive === true
        implicitHeight: 28
        leftPadding: 10
        rightPadding: 10
        contentItem: Text {
            text: row.text
            font: Theme.body
            color: !row.enabled ? Theme.textTertiary : row.destructive ? Theme.destructive : Theme.textPrimary
            verticalAlignment: Text.AlignVCenter
        }
        background: Rectangle {
            radius: 5
            color: row.highlighted ? Theme.fillTertiary : "transparent"
        }
    }
}

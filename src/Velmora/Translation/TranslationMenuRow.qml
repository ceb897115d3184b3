import QtQuick
import QtQuick.Controls
import Velmora.Theme
import Velmora.Components

// A row of the translation menus in the kit's look: a language or a model
// (with a checkmark when chosen), or a quiet heading when disabled.
MenuItem {
    id: row

    property string identifier
    property string providerId
    property bool mark: false
    property bool heading: false

    enabled: !heading
    implicitHeight: heading ? 24 : 28
    leftPadding: 10
    rightPadding: 10
    contentItem: Row {
        spacing: 6
        SymbolImage {
            visible: !row.heading
            anchors.verticalCenter: parent.verticalCenter
            name: "checkmark"
            size: 12
            color: Theme.textPrimary
            opacity: row.mark ? 1 : 0
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: row.text
            font: row.heading ? Theme.caption : Theme.body
            color: row.heading ? Theme.textTertiary : Theme.textPrimary
            elide: Text.ElideRight
            width: Math.min(implicitWidth, row.availableWidth - 18)
        }
    }
    background: Rectangle {
        radius: 5
        color: row.highlighted && !row.heading ? Theme.fillTertiary : "transparent"
    }
}

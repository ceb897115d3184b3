import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Theme

// A small "Copy" button for a text the user needs elsewhere (a command, a
// link, a token): it says "Copied" for a moment after a click. The owner
// puts the text on the clipboard in copyRequested.
AbstractButton {
    id: root

    signal copyRequested()
    property bool justCopied: false

    implicitWidth: row.implicitWidth + 16
    implicitHeight: 26
    hoverEnabled: true
    Accessible.name: qsTr("Copy")
    onClicked: {
        root.copyRequested()
        justCopied = true
        reset.restart()
    }
    Timer { id: reset; interval: 1500; onTriggered: root.justCopied = false }

    HoverHandler { cursorShape: root.enabled ? Qt.PointingHandCursor : Qt.ArrowCursor }

    contentItem: Item {
        RowLayout {
            id: row
            anchors.centerIn: parent
            spacing: 5
            SymbolImage {
                name: root.justCopied ? "checkmark" : "doc.on.doc"
                size: 13
                color: root.enabled ? Theme.accentColor : Theme.textTertiary
            }
            Text {
                text: root.justCopied ? qsTr("Copied") : qsTr("Copy")
                textFormat: Text.PlainText
                font: Theme.footnote
                color: root.enabled ? Theme.accentColor : Theme.textTertiary
            }
        }
    }
    background: Rectangle {
        radius: 6
        color: root.down ? Theme.fillTertiary : root.hovered && root.enabled ? Theme.fillQuaternary : "transparent"
    }
}

import QtQuick
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Components
import Velmora.Mockups

// An assistant's message at the leading edge: the model line, the text, a
// tool-call row, and the read-aloud, copy, share and delete symbols.
ColumnLayout {
    spacing: 0
    Layout.fillWidth: true

    RowLayout {
        Layout.bottomMargin: 10
        spacing: 8
        ModelIconView { model: "gpt-4o"; Layout.preferredWidth: 20; Layout.preferredHeight: 20 }
        Text { text: "Claude Sonnet 4.5"; font: Theme.footnote; color: Theme.textSecondary }
    }
    Text {
        Layout.topMargin: 4
        Layout.bottomMargin: 4
        text: "Hello World!, nice to meet you."
        font: Theme.body
        color: Theme.textPrimary
    }
    ToolCallMockup { Layout.fillWidth: true }
    Row {
        Repeater {
            model: [["speaker.wave.2", Theme.footnote.pixelSize + 2], ["doc.on.doc", Theme.caption.pixelSize + 2],
                    ["square.and.arrow.up", Theme.footnote.pixelSize + 2], ["trash", Theme.footnote.pixelSize + 2]]
            Item {
                required property var modelData
                width: 40
                height: 40
                SymbolImage { anchors.centerIn: parent; name: parent.modelData[0]; size: parent.modelData[1]; color: Theme.textSecondary }
            }
        }
    }
}

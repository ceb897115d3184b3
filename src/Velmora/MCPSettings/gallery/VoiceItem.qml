import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Components

// One voice style: the speech model's label, the style prompt, and a play
// button that does nothing.
RowLayout {
    id: root

    property string title
    property string prompt

    spacing: 15

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 2
        Text {
            Layout.fillWidth: true
            text: root.title
            textFormat: Text.PlainText
            font: Theme.footnote
            color: Theme.textSecondary
        }
        Text {
            Layout.fillWidth: true
            text: root.prompt
            textFormat: Text.PlainText
            font: Theme.body
            color: Theme.textPrimary
            wrapMode: Text.Wrap
        }
    }
    AbstractButton {
        objectName: "playButton"
        implicitWidth: 30
        implicitHeight: 30
        Accessible.name: qsTr("Play")
        contentItem: SymbolImage {
            name: "play.circle.fill"
            size: 30
            color: Theme.accentColor
        }
    }
}

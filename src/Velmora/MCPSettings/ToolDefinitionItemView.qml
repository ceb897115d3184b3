import QtQuick
import QtQuick.Layouts
import Velmora.Theme

// One tool: its name, and below it its description (at most three lines;
// an empty line when it has none).
ColumnLayout {
    id: root

    property string name
    property string description

    spacing: 2

    Text {
        Layout.fillWidth: true
        text: root.name
        textFormat: Text.PlainText
        font: Theme.monoFont(Theme.body.pixelSize)
        color: Theme.textPrimary
        elide: Text.ElideRight
    }
    Text {
        objectName: "toolDescription"
        Layout.fillWidth: true
        text: root.description
        textFormat: Text.PlainText
        font: Theme.footnote
        color: Theme.textSecondary
        wrapMode: Text.Wrap
        maximumLineCount: 3
        elide: Text.ElideRight
    }
}

import QtQuick
import QtQuick.Layouts
import Velmora.Theme

// One tool provider: its name, and its description (at most five lines) when it has one.
ColumnLayout {
    id: root

    property string name
    property string descriptions

    spacing: 2

    Text {
        Layout.fillWidth: true
        text: root.name
        textFormat: Text.PlainText
        font: Theme.body
        color: Theme.textPrimary
        elide: Text.ElideRight
    }
    Text {
        objectName: "providerDescription"
        visible: root.descriptions.length > 0
        Layout.fillWidth: true
        text: root.descriptions
        textFormat: Text.PlainText
        font: Theme.footnote
        color: Theme.textSecondary
        wrapMode: Text.Wrap
        maximumLineCount: 5
        elide: Text.ElideRight
    }
}

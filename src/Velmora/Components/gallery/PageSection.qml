import QtQuick
import QtQuick.Layouts
import Velmora.Theme

// A titled block of a gallery page.
ColumnLayout {
    property string title
    default property alias content: body.data

    // Sections side by side in a grid start at the same height.
    Layout.alignment: Qt.AlignLeft | Qt.AlignTop
    spacing: 10
    Text { textFormat: Text.PlainText; text: parent.title; font: Theme.footnote; color: Theme.textTertiary }
    ColumnLayout { id: body; spacing: 12 }
}

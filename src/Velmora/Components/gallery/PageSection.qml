import QtQuick
import QtQuick.Layouts
import Velmora.Theme

// A titled block of a gallery page.
ColumnLayout {
    property string title
    default property alias content: body.data

    spacing: 10
    Text { text: parent.title; font: Theme.footnote; color: Theme.textTertiary }
    ColumnLayout { id: body; spacing: 12 }
}

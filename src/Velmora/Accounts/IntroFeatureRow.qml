import QtQuick
import QtQuick.Layouts
import Velmora.Theme

// One feature of the team introduction: a symbol 40 wide in a column 60
// wide, then the title (bold) over the description (secondary), 20 apart.
RowLayout {
    id: root

    property string icon
    property string title
    property string description

    spacing: 20

    Item {
        Layout.preferredWidth: 60
        Layout.preferredHeight: 40
        Layout.alignment: Qt.AlignTop
        SymbolImage {
            anchors.centerIn: parent
            name: root.icon
            size: 36
            color: Theme.accentColor
        }
    }
    ColumnLayout {
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignTop
        spacing: 5
        Text {
            Layout.fillWidth: true
            text: root.title
            textFormat: Text.PlainText
            font: Theme.font(Theme.headline.pixelSize, Font.Bold)
            color: Theme.textPrimary
            wrapMode: Text.Wrap
        }
        Text {
            Layout.fillWidth: true
            text: root.description
            textFormat: Text.PlainText
            font: Theme.footnote
            color: Theme.textSecondary
            wrapMode: Text.Wrap
        }
    }
}

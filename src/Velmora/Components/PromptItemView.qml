import QtQuick
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Components

// One full-width row of a prompt list: the prompt's symbol ("sparkles" when it
// has none the catalogue knows) in the accent colour, and its title on one
// line, in a capsule.
Rectangle {
    id: root

    property string title
    property string model
    property string symbol
    readonly property string shownSymbol: symbol.length > 0 && ModelBadges.isSymbolAvailable(symbol) ? symbol : "sparkles"

    Layout.fillWidth: true
    implicitWidth: 320
    implicitHeight: row.implicitHeight + 24
    radius: height / 2
    // The input bar's background: the secondary colour at 0.1, a grey wash
    // that reads on the light and the dark window alike.
    color: Qt.rgba(Theme.textSecondary.r, Theme.textSecondary.g, Theme.textSecondary.b, 0.1)

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 15
        anchors.rightMargin: 10
        spacing: 8
        Item {
            Layout.preferredWidth: 30
            Layout.preferredHeight: icon.height
            SymbolImage {
                id: icon
                objectName: "promptSymbol"
                anchors.centerIn: parent
                name: root.shownSymbol
                size: 16
                color: Theme.accentColor
            }
        }
        Text {
            Layout.fillWidth: true
            text: root.title
            textFormat: Text.PlainText
            font: Theme.subheadline
            color: Theme.textPrimary
            elide: Text.ElideRight
            maximumLineCount: 1
        }
    }
}

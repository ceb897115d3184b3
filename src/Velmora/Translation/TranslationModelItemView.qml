import QtQuick
import QtQuick.Controls
import Velmora.Theme
import Velmora.Components

// A row of a model list with a selection mark: the checkmark (kept in its
// place, hidden, when the model is not chosen) and the model's name on one
// line. The whole row takes the click.
AbstractButton {
    id: root

    property string model
    property bool isSelected: false

    implicitWidth: row.implicitWidth
    implicitHeight: row.implicitHeight + 8
    Accessible.role: Accessible.CheckBox
    Accessible.checked: isSelected
    Accessible.name: label.text

    contentItem: Item {
        Row {
            id: row
            anchors.verticalCenter: parent.verticalCenter
            spacing: 6
            SymbolImage {
                anchors.verticalCenter: parent.verticalCenter
                name: "checkmark"
                size: 12
                color: Theme.textPrimary
                opacity: root.isSelected ? 1 : 0
            }
            Text {
                id: label
                anchors.verticalCenter: parent.verticalCenter
                // A model's name from the application's string table (as
                // localized() looks it up), the name itself when it has none.
                text: qsTranslate("Localizable", root.model)
                textFormat: Text.PlainText
                maximumLineCount: 1
                elide: Text.ElideRight
                font: Theme.body
                color: Theme.textPrimary
            }
        }
    }
    background: Item {}
}

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Components
import Velmora.AutoCompletion

// The suggestion window's answers and, under them, the language and the
// generate choices.
Item {
    id: root

    property SuggestionListModel responses

    implicitWidth: 400
    implicitHeight: column.implicitHeight + 20

    ColumnLayout {
        id: column
        x: 12
        y: 10
        width: parent.width - 24
        spacing: 10

        Repeater {
            model: root.responses
            SuggestionItem {
                objectName: "suggestionRow"
                required line
                required text
                required modelName
                required cell
                Layout.fillWidth: true
            }
        }

        RowLayout {
            spacing: 10
            AbstractButton {
                id: languageButton
                objectName: "languageMenu"
                Accessible.name: qsTr("English")
                implicitWidth: languageRow.implicitWidth + 16
                implicitHeight: languageRow.implicitHeight + 6
                onClicked: languageMenu.popup(languageButton, 0, languageButton.height + 4)
                contentItem: Item {
                    RowLayout {
                        id: languageRow
                        anchors.centerIn: parent
                        spacing: 4
                        Text { text: qsTr("English"); font: Theme.subheadline; color: "white" }
                        SymbolImage { name: "chevron.up.chevron.down"; size: 10; color: "white" }
                    }
                }
                background: Rectangle { radius: height / 2; color: Theme.accentColor }
                KitMenu {
                    id: languageMenu
                    KitMenuItem { text: qsTr("English") }
                    KitMenuItem { text: qsTr("Chinese") }
                }
            }
            RowLayout {
                spacing: 5
                Text { text: qsTr("Generate"); font: Theme.subheadline; color: Theme.accentColor }
                SymbolImage { name: "chevron.up.chevron.down"; size: 10; color: Theme.accentColor }
            }
        }
    }
}

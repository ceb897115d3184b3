import QtQuick
import QtQuick.Controls
import Velmora.Theme
import Velmora.Components
import Velmora.Translation

// The chosen language of one side, opening a menu of the recent languages
// (with automatic detection on the source side) and all enabled languages.
// A pick changes the caller's values and is remembered in the settings.
AbstractButton {
    id: root

    property string selectedLanguageIdentifier
    property var recentLanguages: []
    property bool source: true
    signal picked(string identifier, var recent)

    implicitWidth: Math.min(180, Math.max(120, label.implicitWidth))
    implicitHeight: label.implicitHeight
    Accessible.name: TranslationLanguages.name(selectedLanguageIdentifier)
    onClicked: menu.open()

    function select(identifier) {
        const recent = TranslationLanguages.select(root.source, identifier, root.recentLanguages)
        root.picked(identifier, recent)
        menu.close()
    }

    contentItem: DropMenuLabel {
        id: label
        text: TranslationLanguages.name(root.selectedLanguageIdentifier)
        insertSpacer: true
    }
    background: Item {}

    // Filled when it opens, from the lists as they are then.
    KitMenu {
        id: menu
        objectName: "languageMenu"
        y: root.height + 4
        width: 220
        onAboutToShow: fill()

        function fill() {
            while (count > 0)
                takeItem(0).destroy()
            const recent = root.recentLanguages || []
            if (recent.length > 0) {
                if (root.source) {
                    addItem(row.createObject(null, { identifier: "", text: TranslationLanguages.name("") }))
                    addItem(separator.createObject(null))
                }
                addItem(heading.createObject(null, { text: qsTr("Recent") }))
                for (const id of recent)
                    addItem(row.createObject(null, { identifier: id, text: TranslationLanguages.name(id) }))
                addItem(separator.createObject(null))
            }
            addItem(heading.createObject(null, { text: qsTr("All languages") }))
            for (const id of TranslationLanguages.enabledLanguages)
                addItem(row.createObject(null, { identifier: id, text: TranslationLanguages.name(id) }))
        }
    }
    Component {
        id: row
        // The current choice carries no mark: the button shows it.
        TranslationMenuRow {
            onTriggered: root.select(identifier)
        }
    }
    Component {
        id: heading
        TranslationMenuRow { heading: true }
    }
    Component {
        id: separator
        KitMenuSeparator {}
    }
}

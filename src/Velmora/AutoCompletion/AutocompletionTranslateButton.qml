import QtQuick
import QtQuick.Controls
import Velmora.Theme
import Velmora.Components
import Velmora.AutoCompletion

// Translates the window's input into the chosen target language; the menu
// chooses the language (stored for the translation screen too).
AutocompletionSplitButton {
    id: root

    property AutoCompletionFloatWindow window

    objectName: "translateButton"
    text: qsTr("Translate")
    menuLabel: window ? window.selectedLanguageInitial : ""
    selfGenerating: window && window.generating && window.isSelfGenerating(window.translateId)
    otherGenerating: window && window.generating && window.isOtherGenerating(window.translateId)
    onStart: window.translate(window.selectedLanguage)
    onStop: window.stop()
    onOpenMenu: anchor => languages.popup(anchor, 0, anchor.height + 6)

    menu: KitMenu {
        id: languages
        objectName: "languageMenu"
        Repeater {
            model: root.window ? root.window.languages : []
            KitMenuItem {
                required property var modelData
                text: modelData.name
                checkable: true
                checked: root.window.selectedLanguage === modelData.code
                onTriggered: root.window.selectedLanguage = modelData.code
            }
        }
    }
}

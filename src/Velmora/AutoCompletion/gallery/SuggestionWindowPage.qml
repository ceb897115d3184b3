import QtQuick
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Components.Gallery
import Velmora.AutoCompletion
import Velmora.AutoCompletion.Gallery

// The suggestion window beside a field: answers in every state, and with none.
Rectangle {
    implicitWidth: layout.implicitWidth + 64
    implicitHeight: layout.implicitHeight + 64
    color: Theme.textBackground

    RowLayout {
        id: layout
        x: 32
        y: 32
        spacing: 32

        PageSection {
            title: "Answers: connecting, thinking, streaming, finished, failed"
            SuggestionWindow { model: AutoCompletionGallery.suggestions("answers") }
        }
        PageSection {
            title: "No answers"
            SuggestionWindow { model: AutoCompletionGallery.suggestions("empty") }
        }
    }
}

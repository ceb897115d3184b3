import QtQuick
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Components.Gallery
import Velmora.AutoCompletion
import Velmora.AutoCompletion.Gallery

// The autocompletion result window on a selected text: preview off, and with
// the preview of a finished answer.
Rectangle {
    implicitWidth: layout.implicitWidth + 64
    implicitHeight: layout.implicitHeight + 64
    color: Theme.textBackground

    ColumnLayout {
        id: layout
        x: 32
        y: 32
        spacing: 28

        PageSection {
            title: "Preview off"
            AutoCompletionFloatWindowView { window: AutoCompletionGallery.floatWindow("idle") }
        }
        PageSection {
            title: "Preview of a finished answer"
            AutoCompletionFloatWindowView { window: AutoCompletionGallery.floatWindow("preview") }
        }
    }
}

import QtQuick
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Components.Gallery
import Velmora.AutoCompletion
import Velmora.AutoCompletion.Gallery

// The result window while a translation streams (its button stops it, the
// others wait), without a known application, and after a failure.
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
            title: "Translating"
            AutoCompletionFloatWindowView { window: AutoCompletionGallery.floatWindow("generating") }
        }
        PageSection {
            title: "No application to insert into"
            AutoCompletionFloatWindowView { window: AutoCompletionGallery.floatWindow("unknownApp") }
        }
        PageSection {
            title: "A failed request"
            AutoCompletionFloatWindowView { window: AutoCompletionGallery.floatWindow("error") }
        }
    }
}

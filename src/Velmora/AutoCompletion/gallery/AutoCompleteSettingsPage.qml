import QtQuick
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Components.Gallery
import Velmora.AutoCompletion
import Velmora.AutoCompletion.Gallery

// The Keyboard page of the settings window: before accessibility is on, and
// switched on with Return as the trigger.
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
            title: "Accessibility not on yet"
            AutoCompleteSettingScreen {
                implicitWidth: 520
                model: AutoCompletionGallery.settings("off")
                Component.onCompleted: { permissionStatus.live = false; permissionStatus.granted = false }
            }
        }
        PageSection {
            title: "On, Return triggers"
            AutoCompleteSettingScreen {
                implicitWidth: 520
                model: AutoCompletionGallery.settings("enter")
                Component.onCompleted: { permissionStatus.live = false; permissionStatus.granted = true }
            }
        }
        PageSection {
            title: "A session without the trigger key (Wayland)"
            AutoCompleteSettingScreen {
                implicitWidth: 520
                model: AutoCompletionGallery.settings("wayland")
                Component.onCompleted: { permissionStatus.live = false; permissionStatus.granted = true }
            }
        }
    }
}

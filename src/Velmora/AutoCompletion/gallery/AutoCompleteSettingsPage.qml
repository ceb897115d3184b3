import QtQuick
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Components.Gallery
import Velmora.AutoCompletion
import Velmora.AutoCompletion.Gallery

// The Keyboard page of the settings window: before accessibility is on,
// switched on with Return as the trigger, and on a KDE Wayland desktop that
// bound the result window's combination but not the suggestion window's.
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
                Component.onCompleted: {
                    permissionStatus.live = false; permissionStatus.granted = false
                    resultWindowShortcutStatus.preview = { session: "x11" }
                    suggestionsShortcutStatus.preview = { session: "x11" }
                }
            }
        }
        PageSection {
            title: "On, Return triggers"
            AutoCompleteSettingScreen {
                implicitWidth: 520
                model: AutoCompletionGallery.settings("enter")
                Component.onCompleted: {
                    permissionStatus.live = false; permissionStatus.granted = true
                    resultWindowShortcutStatus.preview = { session: "x11" }
                    suggestionsShortcutStatus.preview = { session: "x11" }
                }
            }
        }
        PageSection {
            title: "KDE Wayland: one window's key bound, one not"
            AutoCompleteSettingScreen {
                implicitWidth: 520
                model: AutoCompletionGallery.settings("wayland")
                Component.onCompleted: {
                    permissionStatus.live = false; permissionStatus.granted = true
                    resultWindowShortcutStatus.preview = { session: "portal", state: "bound", trigger: "Ctrl+Alt+K" }
                    suggestionsShortcutStatus.preview = { session: "portal", state: "bound" }
                }
            }
        }
    }
}

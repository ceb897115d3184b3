import QtQuick
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Components.Gallery
import Velmora.QuickAccess
import Velmora.QuickAccess.Gallery

// The Quick Access page of the settings window: at first (Ctrl+Alt+Space,
// every tab on), with right Ctrl and two tabs off, and on a KDE Wayland
// desktop that bound the shortcut to no key (a modifier alone).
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
            title: "At first"
            QuickAccessSettingsScreen {
                settings: QuickAccessSample.settings("default")
                Component.onCompleted: desktopShortcutStatus.preview = { session: "x11" }
            }
        }
        PageSection {
            title: "Right Super, Ask and Polish off"
            QuickAccessSettingsScreen {
                settings: QuickAccessSample.settings("custom")
                Component.onCompleted: desktopShortcutStatus.preview = { session: "x11" }
            }
        }
        PageSection {
            title: "KDE Wayland, bound to no key"
            QuickAccessSettingsScreen {
                settings: QuickAccessSample.settings("wayland")
                Component.onCompleted: desktopShortcutStatus.preview = { session: "portal", state: "bound", trigger: "" }
            }
        }
    }
}

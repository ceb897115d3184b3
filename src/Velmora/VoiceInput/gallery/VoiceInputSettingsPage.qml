import QtQuick
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Components.Gallery
import Velmora.VoiceInput
import Velmora.VoiceInput.Gallery

// The Voice Input page of the settings window: with two providers that can
// transcribe (one of their models chosen) and everything granted (on X11);
// the on-device recognizer chosen with no microphone, on a KDE Wayland
// desktop that bound the shortcut; no providers before accessibility is on,
// on GNOME's Wayland, which binds no shortcuts for applications.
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
            title: "Providers, everything granted"
            VoiceInputSettingsScreen {
                implicitWidth: 540
                model: VoiceInputGallery.settings("defaults")
                Component.onCompleted: {
                    accessibilityStatus.live = false; accessibilityStatus.granted = true
                    microphoneStatus.live = false; microphoneStatus.statusName = "authorized"
                    microphoneStatus.granted = true
                    desktopShortcutStatus.preview = { session: "x11" }
                }
            }
        }
        PageSection {
            title: "On-device, no microphone, KDE Wayland"
            VoiceInputSettingsScreen {
                implicitWidth: 540
                model: VoiceInputGallery.settings("onDevice")
                Component.onCompleted: {
                    accessibilityStatus.live = false; accessibilityStatus.granted = true
                    microphoneStatus.live = false; microphoneStatus.statusName = "denied"
                    microphoneStatus.granted = false
                    desktopShortcutStatus.preview = { session: "portal", state: "bound", trigger: "Ctrl+Alt+D" }
                }
            }
        }
        PageSection {
            title: "No providers, accessibility off, GNOME Wayland"
            VoiceInputSettingsScreen {
                implicitWidth: 540
                model: VoiceInputGallery.settings("noProviders")
                Component.onCompleted: {
                    accessibilityStatus.live = false; accessibilityStatus.granted = false
                    microphoneStatus.live = false; microphoneStatus.statusName = "notDetermined"
                    microphoneStatus.granted = false
                    desktopShortcutStatus.preview = { session: "none", desktop: "GNOME" }
                }
            }
        }
    }
}

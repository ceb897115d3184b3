import QtQuick
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Components.Gallery
import Velmora.SpeechSettings
import Velmora.SpeechSettings.Gallery

// The Speech page of the settings window: the system voice alone, and a
// speaking provider's voices with one recognition model in use and another
// downloading.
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
            title: "No speaking provider, no model yet"
            SpeechSettingsScreen {
                implicitWidth: 560
                model: SpeechSettingsGallery.speech("system")
            }
        }
        PageSection {
            title: "A provider's voice chosen, Base in use"
            SpeechSettingsScreen {
                implicitWidth: 560
                model: SpeechSettingsGallery.speech("provider")
            }
        }
    }
}

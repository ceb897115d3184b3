import QtQuick
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Components.Gallery
import Velmora.VoiceInput

// The dictation window's level meter: before the first measurement, with a
// few measurements (padded, the accent where they begin) and with ten or more.
Rectangle {
    implicitWidth: layout.implicitWidth + 64
    implicitHeight: layout.implicitHeight + 64
    color: Theme.textBackground

    RowLayout {
        id: layout
        x: 32
        y: 32
        spacing: 40

        PageSection {
            title: "No levels yet"
            GradientWaveformView { barHeight: 20; minHeight: 3 }
        }
        PageSection {
            title: "Four levels"
            GradientWaveformView { barHeight: 20; minHeight: 3; power: [-35, -20, -30, -10] }
        }
        PageSection {
            title: "Speaking"
            GradientWaveformView {
                barHeight: 20
                minHeight: 3
                power: [-38, -30, -24, -33, -26, -36, -22, -31, -28, -39, -25, -34]
            }
        }
        PageSection {
            title: "Silence"
            GradientWaveformView { barHeight: 20; minHeight: 3; power: [-80, -90, -60, -70, -75, -85, -65, -95, -70, -80] }
        }
    }
}

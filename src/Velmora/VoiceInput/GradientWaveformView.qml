import QtQuick
import Velmora.Theme
import Velmora.VoiceInput

// The microphone's level meter: the newest captured levels (power in dB,
// oldest first) as ten bars, in the accent colour where they carry
// measurements and the secondary colour elsewhere; an idle pattern before the
// first measurement.
WaveformView {
    id: root

    property var power: null
    property int barCount: 10

    readonly property var levels: power ? power : []

    bars: Waveform.displayBarsOf(levels, barCount)
    accentStart: Waveform.accentStartOf(levels, barCount)
    accentColor: Theme.accentColor
    secondaryColor: Theme.textSecondary
    animationDuration: 80
}

import QtQuick
import Velmora.Theme

// A speaker whose sound waves cycle (0 to 3, one step every 0.2 seconds)
// while something is spoken; it keeps its current symbol when speech stops.
SymbolImage {
    id: root

    property bool speaking: false
    property int volume: 2

    name: volume === 0 ? "speaker" : "speaker.wave." + volume
    size: 16

    Timer {
        interval: 200
        repeat: true
        running: root.visible
        onTriggered: if (root.speaking) root.volume = (root.volume + 1) % 4
    }
}

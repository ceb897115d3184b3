import QtQuick
import Velmora.Theme
import Velmora.Components

// A placeholder for realtime tests: one line of text; it starts no
// recognizer, client or connection.
Item {
    implicitWidth: 320
    implicitHeight: 120

    TrackScreen { name: "RealtimeTestScreen"; screenClass: "RealtimeTestScreen" }
    Text { anchors.centerIn: parent; text: qsTr("Realtime Test"); font: Theme.body; color: Theme.textPrimary }
}

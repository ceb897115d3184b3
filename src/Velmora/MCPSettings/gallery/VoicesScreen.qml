import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Components

// Voice styles for a model's speech: a fixed list, shown only here.
Flickable {
    id: root

    contentWidth: width
    contentHeight: column.implicitHeight + 40
    boundsBehavior: Flickable.StopAtBounds
    clip: true
    ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

    TrackScreen { name: "VoicesScreen" }

    ColumnLayout {
        id: column
        x: 20
        y: 20
        width: root.width - 40
        spacing: 10
        Repeater {
            model: [{ title: "4O TTS", prompt: qsTr("Gentle and graceful, natural") },
                { title: "4O TTS", prompt: qsTr("Gentle and graceful, natural") }]
            ColumnLayout {
                required property var modelData
                Layout.fillWidth: true
                spacing: 10
                VoiceItem {
                    Layout.fillWidth: true
                    title: modelData.title
                    prompt: modelData.prompt
                }
                Rectangle {
                    Layout.fillWidth: true
                    implicitHeight: 1
                    color: Theme.separator
                }
            }
        }
    }
}

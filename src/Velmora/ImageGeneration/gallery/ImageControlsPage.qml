import QtQuick
import Velmora.Theme
import Velmora.ImageGeneration

// The one-row input bar idle and generating, the info button with its text
// open, and the full-area "Generating" overlay.
Column {
    width: 600
    spacing: 12
    ImageGenerationInputBar { width: parent.width }
    ImageGenerationInputBar { width: parent.width; isGenerating: true }
    Row {
        x: 16
        spacing: 8
        Text { text: qsTr("Size"); font: Theme.body; color: Theme.textPrimary }
        InfoButtonView {
            id: info
            content: qsTr("Larger images take longer and cost more.")
            // Opened once the page is in its window: a popup needs one.
            Component.onCompleted: Qt.callLater(() => info.showPopover = true)
        }
    }
    Item { width: 1; height: 40 }
    GeneratingHUDView { width: parent.width; height: 260 }
}

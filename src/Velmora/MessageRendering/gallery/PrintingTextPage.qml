import QtQuick
import QtQuick.Layouts
import Velmora.Theme
import Velmora.MessageRendering

// Streaming text with its caret in its states, and a long answer that grew
// piece by piece (its start moved to views above the growing tail) with the
// caret after its last word; then the same text without a caret, right to left.
Rectangle {
    implicitWidth: 760
    implicitHeight: layout.implicitHeight + 64
    color: Theme.textBackground

    readonly property string paragraph: "The lighthouse keeper climbed the spiral stairs every evening, counting the "
        + "steps as his father had done, and lit the lamp before the last light left the sea. "
    property string grown

    // Grown in steps after the views are made, as a stream grows it.
    Component.onCompleted: Qt.callLater(grow)
    function grow() {
        if (grown.length > 1400)
            return
        grown += paragraph + (grown.length % 3 === 0 ? "\n\n" : "")
        Qt.callLater(grow)
    }

    GridLayout {
        id: layout
        x: 32
        y: 32
        width: 696
        columns: 2
        columnSpacing: 32
        rowSpacing: 16

        Text { text: "Streaming with text"; font: Theme.headline; color: Theme.textSecondary }
        Text { text: "Streaming, empty (the caret alone) / finished"; font: Theme.headline; color: Theme.textSecondary }
        PrintingText {
            Layout.preferredWidth: 330
            Layout.alignment: Qt.AlignTop
            text: "Hello, this is a streaming response..."
            isStreaming: true
        }
        ColumnLayout {
            Layout.preferredWidth: 330
            spacing: 8
            PrintingText { Layout.fillWidth: true; text: ""; isStreaming: true }
            PrintingText { Layout.fillWidth: true; text: "This is the final result."; isStreaming: false }
        }

        Text { text: "A long answer, still streaming"; font: Theme.headline; color: Theme.textSecondary }
        Text { text: "Without a caret, right to left"; font: Theme.headline; color: Theme.textSecondary }
        PrintingText {
            objectName: "grownText"
            Layout.preferredWidth: 330
            Layout.alignment: Qt.AlignTop
            text: grown
            isStreaming: true
        }
        PrintingText {
            Layout.preferredWidth: 330
            Layout.alignment: Qt.AlignTop
            text: "صباح الخير! هل يمكنك أن ترسل لي الشرائح من اجتماع الأمس؟"
            showsCaret: false
            font: Theme.font(14)
            horizontalAlignment: Text.AlignRight
        }
    }
}

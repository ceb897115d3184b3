import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Components
import Velmora.MessageRendering
import Velmora.Translation

// One model's translation: the model's name, a spinner while it answers, the
// text as it grows (right to left for Arabic), and Speak, Copy and Remove
// once it is done. A failure shows its message in red.
Rectangle {
    id: root

    required property TranslationResultViewModel viewModel
    property int fontSize: 14
    signal deleteRequested()

    implicitHeight: column.implicitHeight + 32
    radius: 8
    color: Theme.tertiaryBGColor

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 16
        spacing: 10

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 10

            RowLayout {
                Layout.fillWidth: true
                Layout.rightMargin: 26 // the Remove button's corner
                spacing: 8
                ModelIconView {
                    Layout.preferredWidth: 18
                    Layout.preferredHeight: 18
                    model: root.viewModel.modelName
                }
                ModelNameView {
                    Layout.fillWidth: true
                    model: root.viewModel.modelName
                }
            }
            // Selectable from its first piece, and drawn from the result's
            // source in C++: as it grows only its last paragraph is laid out
            // again, and nothing changes when the answer ends.
            PrintingText {
                objectName: "resultText"
                Layout.fillWidth: true
                source: root.viewModel.resultSource
                showsCaret: false
                font: Theme.font(root.fontSize)
                color: root.viewModel.failed ? Theme.destructive : Theme.textPrimary
                horizontalAlignment: root.viewModel.failed ? Text.AlignHCenter
                                   : root.viewModel.targetLanguageIdentifier === "ar" ? Text.AlignRight : Text.AlignLeft
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: -2
            Layout.preferredHeight: 20
            enabled: !root.viewModel.isTranslating
            SpeechButton {
                // Read only once the answer is whole (the row is disabled until then).
                speechText: parent.enabled ? root.viewModel.result : ""
                languageIdentifier: root.viewModel.targetLanguageIdentifier
                enabled: parent.enabled && speechModel.available && !root.viewModel.failed
                         && root.viewModel.hasResult
            }
            Item { Layout.fillWidth: true }
            AnimatedSymbolButton {
                objectName: "copyButton"
                symbol: "rectangle.portrait.on.rectangle.portrait"
                color: Theme.textTertiary
                accessibilityLabel: qsTr("Copy")
                onClicked: root.viewModel.copy()
            }
        }
    }

    StrokeProgress {
        objectName: "progress"
        visible: root.viewModel.isTranslating
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 14
        width: 16
        height: 16
        strokeColor: Theme.textTertiary
        progressColor: Theme.textSecondary
    }
    AbstractButton {
        objectName: "removeButton"
        visible: !root.viewModel.isTranslating
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 10
        width: 24
        height: 24
        Accessible.name: qsTr("Remove")
        onClicked: root.deleteRequested()
        contentItem: Item {
            SymbolImage { anchors.centerIn: parent; name: "xmark.circle.fill"; size: 16; color: Theme.textTertiary }
        }
        background: Item {}
    }
}

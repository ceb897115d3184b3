import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Components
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
            // While the answer grows a plain text shows it (a text document laid
            // out again for every piece costs a frame); once done, a selectable one.
            Text {
                objectName: "streamingText"
                visible: root.viewModel.isTranslating
                Layout.fillWidth: true
                text: visible ? root.viewModel.result : ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: Theme.font(root.fontSize)
                color: Theme.textPrimary
                horizontalAlignment: root.viewModel.targetLanguageIdentifier === "ar" ? Text.AlignRight : Text.AlignLeft
            }
            TextEdit {
                objectName: "resultText"
                visible: !root.viewModel.isTranslating
                Layout.fillWidth: true
                text: visible ? root.viewModel.result : ""
                textFormat: TextEdit.PlainText
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                font: Theme.font(root.fontSize)
                color: root.viewModel.failed ? Theme.destructive : Theme.textPrimary
                selectionColor: Theme.selection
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
                speechText: root.viewModel.result
                languageIdentifier: root.viewModel.targetLanguageIdentifier
                enabled: parent.enabled && speechModel.available && !root.viewModel.failed
                         && root.viewModel.result.length > 0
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

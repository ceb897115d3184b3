import QtQuick
import QtQuick.Controls
import Velmora.Sheets
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Components
import Velmora.Mockups

// A prompt editor as a study: the prompt in a one-line field and in a field
// that grows up to ten lines (both edit the same text), and buttons that
// append the template tokens $text, $sourceLanguage and $targetLanguage.
Item {
    id: root

    property string prompt: "Prompt"

    implicitWidth: 520
    implicitHeight: column.implicitHeight + 48

    ColumnLayout {
        id: column
        x: 24
        y: 24
        width: root.width - 48
        spacing: 16

        FormSection {
            Layout.fillWidth: true
            Item {
                Layout.fillWidth: true
                implicitHeight: single.implicitHeight + 16
                InputField {
                    id: single
                    objectName: "singleLineField"
                    x: 12
                    width: parent.width - 24
                    anchors.verticalCenter: parent.verticalCenter
                    placeholderText: "Prompt"
                    text: root.prompt
                    onTextChanged: if (root.prompt !== text) root.prompt = text
                }
            }
            Item {
                Layout.fillWidth: true
                implicitHeight: editor.implicitHeight + 24
                Rectangle { width: parent.width - 12; x: 12; height: 1; color: Theme.separator }
                ColumnLayout {
                    id: editor
                    x: 12
                    y: 12
                    width: parent.width - 24
                    spacing: 10
                    AutoGrowingTextField {
                        objectName: "growingField"
                        Layout.fillWidth: true
                        text: root.prompt
                        onTextChanged: if (root.prompt !== text) root.prompt = text
                        reserveLines: 1
                        maxGrowLines: 10
                    }
                    Flickable {
                        Layout.fillWidth: true
                        implicitHeight: tokens.implicitHeight
                        contentWidth: tokens.implicitWidth
                        flickableDirection: Flickable.HorizontalFlick
                        boundsBehavior: Flickable.StopAtBounds
                        clip: true
                        Row {
                            id: tokens
                            spacing: 8
                            Repeater {
                                model: [["$text", "The source text"], ["$sourceLanguage", ""], ["$targetLanguage", ""]]
                                DialogButton {
                                    required property var modelData
                                    objectName: "token" + modelData[0]
                                    text: modelData[0]
                                    font: Theme.footnote
                                    implicitWidth: contentItem.implicitWidth + leftPadding + rightPadding
                                    padding: 4
                                    leftPadding: 10
                                    rightPadding: 10
                                    ToolTip.visible: modelData[1].length > 0 && hovered
                                    ToolTip.text: modelData[1]
                                    background: Rectangle {
                                        radius: height / 2
                                        color: parent.pressed ? Theme.fillTertiary : Theme.primaryBackground
                                        border.width: 1
                                        border.color: Theme.controlBorderColor
                                    }
                                    onClicked: root.prompt = PromptTokens.appended(root.prompt, modelData[0])
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}

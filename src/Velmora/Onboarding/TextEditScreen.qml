import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Components
import Velmora.Sheets

// A bare form for a text-completion request: prompt, input, model and
// temperature. Its Submit button sends nothing; only the gallery shows it.
Rectangle {
    id: root

    property string prompt: ""
    property string input: ""
    property string model: "text-davinci-003"
    property real temperature: 1.0
    readonly property var models: ["gpt-3.5-turbo", "gpt-3.5-turbo-0301", "text-davinci-003", "text-davinci-002",
                                   "code-davinci-002"]

    implicitWidth: 560
    implicitHeight: 420
    color: Theme.windowBackground

    TrackScreen { name: "TextEditScreen" }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 10

        InputField {
            objectName: "promptField"
            Layout.fillWidth: true
            placeholderText: qsTr("Prompt")
            value: root.prompt
            onEdited: root.prompt = text
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 100
            radius: 6
            color: Theme.textBackground
            border.width: 1
            border.color: Theme.controlBorderColor
            PlainTextEditor {
                objectName: "inputEditor"
                accessibleName: qsTr("Input")
                anchors.fill: parent
                text: root.input
                textArea.onTextChanged: root.input = textArea.text
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 16

            Text { text: qsTr("Model"); font: Theme.body; color: Theme.textPrimary }
            AbstractButton {
                id: modelButton
                objectName: "modelPicker"
                Accessible.name: root.model
                implicitWidth: modelLabel.implicitWidth
                implicitHeight: modelLabel.implicitHeight
                contentItem: DropMenuLabel { id: modelLabel; text: root.model }
                onClicked: modelMenu.popup(modelButton, 0, modelButton.height + 4)
                KitMenu {
                    id: modelMenu
                    objectName: "modelMenu"
                    Repeater {
                        model: root.models
                        KitMenuItem {
                            required property string modelData
                            text: modelData
                            checkable: true
                            checked: root.model === modelData
                            onTriggered: root.model = modelData
                        }
                    }
                }
            }

            Text { Layout.leftMargin: 8; text: qsTr("Temperature"); font: Theme.body; color: Theme.textPrimary }
            Slider {
                id: slider
                objectName: "temperatureSlider"
                Layout.fillWidth: true
                from: 0
                to: 1
                value: root.temperature
                onMoved: root.temperature = value
                background: Rectangle {
                    x: slider.leftPadding
                    y: slider.topPadding + slider.availableHeight / 2 - height / 2
                    width: slider.availableWidth
                    height: 4
                    radius: 2
                    color: Theme.fillTertiary
                    Rectangle {
                        width: slider.visualPosition * parent.width
                        height: parent.height
                        radius: 2
                        color: Theme.accentColor
                    }
                }
                handle: Rectangle {
                    x: slider.leftPadding + slider.visualPosition * (slider.availableWidth - width)
                    y: slider.topPadding + slider.availableHeight / 2 - height / 2
                    width: 18
                    height: 18
                    radius: 9
                    color: Theme.primaryBackground
                    border.width: 1
                    border.color: Theme.controlBorderColor
                }
            }
        }

        DialogButton {
            objectName: "submitButton"
            text: qsTr("Submit")
        }

        ScrollView {
            Layout.fillWidth: true
            Layout.fillHeight: true
        }
    }
}

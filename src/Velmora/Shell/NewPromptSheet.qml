import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Sheets

// Creates a prompt: a conversation with a name and a system prompt that
// serves as a template.
Popup {
    id: root

    signal submitted(string title, string systemPrompt)

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    focus: true
    padding: 20
    width: Math.min(480, parent ? parent.width - 48 : 480)
    closePolicy: Popup.CloseOnEscape
    onOpened: {
        titleField.text = ""
        promptField.text = ""
        titleField.forceActiveFocus()
    }

    Overlay.modal: Rectangle { color: Theme.dark ? "#80000000" : "#33000000" }
    background: Rectangle {
        radius: 14
        color: Theme.primaryBackground
        border.width: 1
        border.color: Theme.controlBorderColor
    }

    contentItem: ColumnLayout {
        spacing: 12
        Label {
            text: qsTr("New Prompt")
            font: Theme.title3
            color: Theme.textPrimary
        }
        Label {
            text: qsTr("Name")
            font: Theme.callout
            color: Theme.textSecondary
        }
        TextField {
            id: titleField
            objectName: "promptTitleField"
            Layout.fillWidth: true
            font: Theme.body
            color: Theme.textPrimary
            placeholderText: qsTr("For example: Translator")
            placeholderTextColor: Theme.placeholderText
            background: Rectangle {
                implicitHeight: 30
                radius: 7
                color: Theme.textBackground
                border.width: 1
                border.color: titleField.activeFocus ? Theme.accentColor : Theme.controlBorderColor
            }
        }
        Label {
            text: qsTr("System prompt")
            font: Theme.callout
            color: Theme.textSecondary
        }
        ScrollView {
            Layout.fillWidth: true
            Layout.preferredHeight: 140
            TextArea {
                id: promptField
                objectName: "promptTextField"
                wrapMode: TextArea.Wrap
                font: Theme.body
                color: Theme.textPrimary
                placeholderText: qsTr("What the model should know and how it should answer")
                placeholderTextColor: Theme.placeholderText
                background: Rectangle {
                    radius: 7
                    color: Theme.textBackground
                    border.width: 1
                    border.color: promptField.activeFocus ? Theme.accentColor : Theme.controlBorderColor
                }
            }
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 4
            Item { Layout.fillWidth: true }
            DialogButton {
                text: qsTr("Cancel")
                onClicked: root.close()
            }
            DialogButton {
                objectName: "promptSaveButton"
                text: qsTr("Save")
                prominent: true
                enabled: promptField.text.trim().length > 0
                onClicked: {
                    root.submitted(titleField.text.trim(), promptField.text)
                    root.close()
                }
            }
        }
    }
}

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Theme

// Edits a conversation's name and system prompt. Save is enabled once the
// prompt (for a conversation) or the name (for a new prompt) is not empty.
Popup {
    id: root

    property bool hasConversation: true
    property string initialTitle
    property string initialPrompt
    // Set by the owner when saving failed.
    property string failure
    // Bind this instead of visible.
    property bool shown: false

    signal submitted(string title, string prompt)
    signal dismissed()

    readonly property bool canSave: hasConversation ? promptField.text.length > 0 : titleField.text.length > 0

    onShownChanged: shown ? open() : close()
    Component.onCompleted: if (shown) open()
    onOpened: {
        titleField.text = initialTitle
        promptField.text = initialPrompt
        failure = ""
        promptField.forceActiveFocus()
    }
    onClosed: dismissed()

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    focus: true
    padding: 20
    width: Math.min(520, parent ? parent.width - 48 : 520)
    closePolicy: Popup.CloseOnEscape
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
            text: root.hasConversation ? qsTr("Change prompt") : qsTr("Create prompt")
            font: Theme.title3
            color: Theme.textPrimary
        }
        Label { text: qsTr("Name"); font: Theme.subheadline; color: Theme.textSecondary }
        TextField {
            id: titleField
            objectName: "promptTitleField"
            Layout.fillWidth: true
            placeholderText: qsTr("Name")
            font: Theme.body
        }
        Label { text: qsTr("Prompt"); font: Theme.subheadline; color: Theme.textSecondary }
        ScrollView {
            Layout.fillWidth: true
            // At least three lines, at most forty.
            Layout.preferredHeight: Math.min(Math.max(promptField.implicitHeight, 3 * lineHeight.height + 16),
                                             40 * lineHeight.height + 16)
            TextArea {
                id: promptField
                objectName: "promptTextField"
                placeholderText: qsTr("Prompt")
                wrapMode: TextArea.Wrap
                font: Theme.body
            }
            Text { id: lineHeight; visible: false; text: "X"; font: Theme.body }
        }
        Label {
            objectName: "promptFailure"
            visible: root.failure.length > 0
            Layout.fillWidth: true
            text: root.failure
            wrapMode: Text.Wrap
            color: Theme.destructive
            font: Theme.footnote
        }
        RowLayout {
            Layout.fillWidth: true
            Item { Layout.fillWidth: true }
            Button {
                objectName: "promptCancel"
                text: qsTr("Cancel")
                onClicked: root.close()
            }
            Button {
                objectName: "promptSave"
                text: qsTr("Save")
                highlighted: true
                enabled: root.canSave
                onClicked: root.submitted(titleField.text, promptField.text)
            }
        }
    }
}

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Theme
import Velmora.ChatScreen

// Under the messages: the images attached to the next message, the field it
// is written in, and the button that sends it (or stops the reply).
Rectangle {
    id: root

    required property ConversationScreenModel screen
    property string placeholder
    property real maximumFieldHeight: 300

    implicitHeight: column.implicitHeight + 16
    radius: 12
    color: Theme.primaryBackground
    border.width: 1
    border.color: Theme.controlBorderColor

    ColumnLayout {
        id: column
        x: 10
        y: 8
        width: root.width - 20
        spacing: 8

        PendingImagesView {
            objectName: "pendingImages"
            visible: root.screen.pendingImages.length > 0
            Layout.topMargin: visible ? 10 : 0
            images: root.screen.pendingImages
            onRemoveRequested: url => root.screen.removePendingImage(url)
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 8

            MessageInputField {
                id: field
                Layout.fillWidth: true
                Layout.preferredHeight: implicitHeight
                placeholder: root.placeholder
                fontSize: root.screen.fontSize
                maximumHeight: root.maximumFieldHeight
                text: root.screen.input
                onTextChanged: if (root.screen.input !== text) root.screen.input = text
                pasteImages: function() { return root.screen.pasteFromClipboard() }
                onSubmitted: text => {
                    if (!root.screen.isSending)
                        root.screen.submit()
                }
            }

            Item {
                id: sendButton
                objectName: "sendButton"
                readonly property bool canSend: !root.screen.isSending
                    && (root.screen.input.trim().length > 0 || root.screen.pendingImages.length > 0)
                Layout.preferredWidth: 30
                Layout.preferredHeight: 30
                Layout.alignment: Qt.AlignBottom
                Rectangle {
                    anchors.fill: parent
                    radius: width / 2
                    color: root.screen.isSending || sendButton.canSend ? Theme.accentColor : Theme.fillTertiary
                }
                SymbolImage {
                    anchors.centerIn: parent
                    name: root.screen.isSending ? "stop.fill" : "arrow.up"
                    size: 14
                    color: root.screen.isSending || sendButton.canSend ? "#ffffff" : Theme.textTertiary
                }
                TapHandler {
                    onTapped: {
                        if (root.screen.isSending)
                            root.screen.stop()
                        else if (sendButton.canSend)
                            root.screen.submit()
                    }
                }
                Accessible.role: Accessible.Button
                Accessible.name: root.screen.isSending ? qsTr("Stop") : qsTr("Send")
            }
        }
    }
}

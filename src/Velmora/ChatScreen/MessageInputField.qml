import QtQuick
import QtQuick.Controls
import Velmora.Theme

// The message being written: Return submits it, Shift+Return starts a new
// line; a paste of images attaches them instead of inserting text. It starts
// one line high and grows with its text up to half the window's height.
Item {
    id: root

    property string text
    property string placeholder: qsTr("Write a message...")
    property int fontSize: 14
    // Half the window's height, as the growth limit.
    property real maximumHeight: 300
    readonly property alias editor: area

    signal submitted(string text)
    // Return true when the paste was taken as images.
    property var pasteImages: function() { return false }

    implicitHeight: Math.max(30, Math.min(area.implicitHeight, maximumHeight))

    onTextChanged: if (area.text !== text) area.text = text

    ScrollView {
        id: scroll
        anchors.fill: parent
        clip: true
        TextArea {
            id: area
            objectName: "messageInput"
            placeholderText: root.placeholder
            placeholderTextColor: Theme.placeholderText
            wrapMode: TextArea.Wrap
            font.family: Theme.fontFamily
            font.pixelSize: root.fontSize
            color: Theme.textPrimary
            selectionColor: Theme.selection
            background: null
            leftPadding: 4
            rightPadding: 4
            topPadding: 6
            bottomPadding: 6
            text: root.text
            onTextChanged: if (root.text !== text) root.text = text

            Keys.onPressed: event => {
                if ((event.key === Qt.Key_Return || event.key === Qt.Key_Enter)
                        && !(event.modifiers & Qt.ShiftModifier) && !inputMethodComposing) {
                    root.submitted(area.text)
                    event.accepted = true
                } else if (event.matches(StandardKey.Paste)) {
                    event.accepted = root.pasteImages()
                }
            }
        }
    }
}

import QtQuick
import QtQuick.Controls
import Velmora.Theme

// The result window's input: a plain-text editor 80 high that scrolls without
// visible bars, inside a thin rounded outline, with a placeholder while empty.
Rectangle {
    id: root

    property alias text: editor.text
    property string placeholder: qsTr("Input prompt")
    property bool outlined: true
    readonly property alias editor: editor

    implicitHeight: 80
    radius: 8
    color: "transparent"
    border.width: outlined ? 1 : 0
    border.color: Qt.rgba(Theme.textSecondary.r, Theme.textSecondary.g, Theme.textSecondary.b, 0.2)

    ScrollView {
        id: scroll
        anchors.fill: parent
        anchors.margins: root.outlined ? 1 : 0
        ScrollBar.vertical.policy: ScrollBar.AlwaysOff
        ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
        clip: true

        TextArea {
            id: editor
            objectName: "editor"
            Accessible.name: root.placeholder
            leftPadding: root.outlined ? 10 : 0
            rightPadding: root.outlined ? 10 : 0
            topPadding: root.outlined ? 9 : 0
            bottomPadding: root.outlined ? 9 : 0
            font: Theme.body
            color: Theme.textPrimary
            selectionColor: Theme.selection
            wrapMode: TextEdit.Wrap
            background: null
        }
    }

    Text {
        objectName: "placeholder"
        x: root.outlined ? 14 : 8
        y: root.outlined ? 9 : 0
        text: root.placeholder
        textFormat: Text.PlainText
        font: Theme.body
        color: Theme.textSecondary
        opacity: editor.text.length === 0 ? 1 : 0
    }
}

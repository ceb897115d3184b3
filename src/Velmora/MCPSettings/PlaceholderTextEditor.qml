import QtQuick
import QtQuick.Controls
import Velmora.Theme
import Velmora.Components

// A multi-line editor, at least `editorHeight` high and growing with its text
// up to `maximumHeight` (then it scrolls), that shows a placeholder while its
// text is empty and tells `edited` about every change the user makes (not
// about the text it was given). Long lines wrap, so that nothing typed is out
// of sight. With `secret`, the values of its key=value lines read as dots
// except while the editor has the focus.
Item {
    id: root

    property string text
    property string placeholder
    // What a screen reader calls the editor (its placeholder, by default).
    property alias accessibleName: editor.accessibleName
    property real editorHeight: 50
    property real maximumHeight: 132
    property bool secret: false
    // The dotted text to show for a secret one (MCPServerEditor.masked).
    property string maskedText
    readonly property alias textArea: editor.textArea
    readonly property bool masked: secret && !editor.textArea.activeFocus && text.length > 0

    signal edited(string text)

    implicitWidth: 240
    implicitHeight: Math.max(editorHeight, Math.min(maximumHeight, editor.textArea.contentHeight + 12))

    ControlOutline {
        anchors.fill: parent
        border.color: editor.textArea.activeFocus ? Theme.accentColor : Theme.controlBorderColor
        border.width: editor.textArea.activeFocus ? 1.5 : 1
    }

    PlainTextEditor {
        id: editor
        anchors.fill: parent
        inset: Qt.size(8, 6)
        clip: true
        text: root.text
        placeholderText: root.placeholder
        textArea.font: Theme.monoFont(Theme.footnote.pixelSize)
        textArea.wrapMode: TextEdit.WrapAtWordBoundaryOrAnywhere
        // The text stays in the field; only its look changes while masked.
        textArea.color: root.masked ? "transparent" : Theme.textPrimary
        textArea.selectedTextColor: root.masked ? "transparent" : Theme.textPrimary
        textArea.onTextChanged: if (editor.textArea.text !== root.text) root.edited(editor.textArea.text)
    }

    Text {
        objectName: "maskedText"
        visible: root.masked
        x: 8
        y: 6
        width: parent.width - 16
        height: parent.height - 12
        clip: true
        text: root.maskedText
        textFormat: Text.PlainText
        wrapMode: Text.WrapAtWordBoundaryOrAnywhere
        font: Theme.monoFont(Theme.footnote.pixelSize)
        color: Theme.textPrimary
    }
}

import QtQuick
import QtQuick.Controls
import Velmora.Theme

// A plain multi-line editor in a scroll view. The text given when it is made
// is its starting content; from then on the text flows one way, from the
// editor out (`text` follows every edit with the whole text), and later
// changes of `text` made elsewhere leave the editor as it is.
ScrollView {
    id: root

    property string text
    readonly property alias textArea: area
    // What a screen reader calls the editor (it has no placeholder).
    property string accessibleName

    implicitWidth: 320
    implicitHeight: 120

    TextArea {
        id: area
        objectName: "plainTextArea"
        Accessible.name: root.accessibleName
        font: Theme.body
        color: Theme.textPrimary
        selectionColor: Theme.selection
        selectedTextColor: Theme.textPrimary
        wrapMode: TextEdit.Wrap
        textFormat: TextEdit.PlainText
        background: null
        Component.onCompleted: text = root.text
        onTextChanged: root.text = text
    }
}

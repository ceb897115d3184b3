import QtQuick
import QtQuick.Controls
import Velmora.Theme

// A multi-line editor that shows whatever lies behind it (no background of its
// own), never shows a vertical scroll bar, and keeps its text `inset` away
// from its edges (width from the sides, height from top and bottom).
ScrollView {
    id: root

    property alias text: area.text
    property alias placeholderText: area.placeholderText
    // What a screen reader calls the editor.
    property string accessibleName: placeholderText
    property alias textArea: area
    property size inset: Qt.size(12, 8)

    ScrollBar.vertical.policy: ScrollBar.AlwaysOff
    ScrollBar.horizontal.policy: ScrollBar.AlwaysOff

    TextArea {
        id: area
        leftPadding: root.inset.width
        rightPadding: root.inset.width
        topPadding: root.inset.height
        bottomPadding: root.inset.height
        wrapMode: TextEdit.Wrap
        Accessible.name: root.accessibleName
        font: Theme.body
        color: Theme.textPrimary
        placeholderTextColor: Theme.placeholderText
        selectionColor: Theme.selection
        selectedTextColor: Theme.textPrimary
        background: null
    }
}

import QtQuick
import QtQuick.Layouts
import Velmora.Theme

// The head of a tour page: its title in bold at 55 points and the sentence
// under it, both wrapping within the page.
ColumnLayout {
    property string title
    property string subtitle
    // The page puts its own gap under the title (the prompts page does).
    property real titleBottomPadding: 16

    spacing: 0
    Layout.fillWidth: true

    Text {
        Layout.fillWidth: true
        // Wraps instead of widening the page past its window.
        Layout.preferredWidth: 0
        Layout.margins: 16
        Layout.bottomMargin: parent.titleBottomPadding
        text: parent.title
        textFormat: Text.PlainText
        font: Theme.font(55, Font.Bold)
        color: Theme.textPrimary
        wrapMode: Text.WordWrap
    }
    Text {
        Layout.fillWidth: true
        Layout.preferredWidth: 0
        Layout.leftMargin: 16
        Layout.rightMargin: 16
        Layout.bottomMargin: 16
        text: parent.subtitle
        textFormat: Text.PlainText
        font: Theme.body
        color: Theme.textPrimary
        wrapMode: Text.WordWrap
    }
}

import QtQuick
import Velmora.Theme

// The content of a row of the bar's menus: a title, a subtitle when given,
// and a checkmark when the row is the chosen one.
Row {
    id: root

    property string title
    property string subTitle
    property bool selected: false
    property string mark: "checkmark"
    property color color: Theme.textPrimary

    spacing: 8

    Column {
        anchors.verticalCenter: parent.verticalCenter
        Text {
            text: root.title
            textFormat: Text.PlainText
            font: Theme.body
            color: root.color
        }
        Text {
            visible: root.subTitle.length > 0
            text: root.subTitle
            textFormat: Text.PlainText
            font: Theme.caption
            color: Theme.textSecondary
        }
    }
    SymbolImage {
        visible: root.selected
        anchors.verticalCenter: parent.verticalCenter
        name: root.mark
        size: 13
        color: Theme.accentColor
    }
}

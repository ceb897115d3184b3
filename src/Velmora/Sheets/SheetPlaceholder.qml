import QtQuick
import QtQuick.Layouts
import Velmora.Theme

// A notice in place of a screen's content (not signed in, a list that could
// not be read): a symbol, a title and a short explanation, centred.
Item {
    id: root

    property string symbol: "sparkles"
    property string title
    property string message

    implicitWidth: 420
    implicitHeight: column.implicitHeight + 64

    ColumnLayout {
        id: column
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 360)
        spacing: 10

        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            Layout.bottomMargin: 4
            width: 52
            height: 52
            radius: 14
            color: Theme.fillTertiary
            SymbolImage {
                anchors.centerIn: parent
                name: root.symbol
                size: 26
                color: Theme.accentColor
            }
        }
        Text {
            Layout.fillWidth: true
            text: root.title
            textFormat: Text.PlainText
            visible: text.length > 0
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            font: Theme.title3
            color: Theme.textPrimary
        }
        Text {
            Layout.fillWidth: true
            text: root.message
            textFormat: Text.PlainText
            visible: text.length > 0
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            lineHeight: 1.15
            font: Theme.callout
            color: Theme.textSecondary
        }
    }
}

import QtQuick
import Velmora.Theme

// One label of a marquee row: the text, verbatim and on one line, on a blue
// rounded plate. It always takes its whole size; a row never cuts it.
Rectangle {
    property string text

    implicitWidth: Math.ceil(label.implicitWidth) + 60
    implicitHeight: Math.ceil(label.implicitHeight) + 30
    width: implicitWidth
    height: implicitHeight
    radius: 20
    color: Theme.dark ? "#2f62d8" : "#3478f6"

    Text {
        id: label
        anchors.centerIn: parent
        text: parent.text
        textFormat: Text.PlainText
        font: Theme.body
        color: "#ffffff"
    }
}

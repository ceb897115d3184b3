import QtQuick
import Velmora.Theme

// The key-combination badge a suggestion row can show.
Rectangle {
    implicitWidth: label.implicitWidth + 12
    implicitHeight: label.implicitHeight + 2
    radius: height / 2
    color: Theme.fillTertiary
    Text {
        id: label
        anchors.centerIn: parent
        text: qsTr("Ctrl+Shift+G")
        font: Theme.footnote
        color: Theme.textSecondary
    }
}

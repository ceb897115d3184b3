import QtQuick
import QtQuick.Controls
import Velmora.Theme

// The editor at the top of the suggestion window.
ScrollView {
    id: root

    implicitWidth: 384
    implicitHeight: 56
    ScrollBar.vertical.policy: ScrollBar.AlwaysOff
    ScrollBar.horizontal.policy: ScrollBar.AlwaysOff

    TextArea {
        objectName: "promptEditor"
        Accessible.name: qsTr("Prompt")
        font.family: Theme.fontFamily
        font.pixelSize: 14
        color: Theme.textPrimary
        wrapMode: TextEdit.Wrap
        leftPadding: 8
        rightPadding: 8
        topPadding: 6
        background: null
    }
}

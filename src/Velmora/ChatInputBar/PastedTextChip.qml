import QtQuick
import QtQuick.Controls
import Velmora.Theme

// A text too long for the field, kept beside it until the message is sent:
// what it is (its size and lines) and a button that takes it away.
Rectangle {
    id: root

    property string summary
    signal removeRequested()

    implicitWidth: row.implicitWidth + 20
    implicitHeight: 34
    radius: 8
    color: Theme.tertiaryBGColor
    border.width: 1
    border.color: Theme.controlBorderColor
    Accessible.role: Accessible.StaticText
    Accessible.name: root.summary

    Row {
        id: row
        anchors.verticalCenter: parent.verticalCenter
        x: 10
        spacing: 8

        SymbolImage {
            anchors.verticalCenter: parent.verticalCenter
            name: "doc.text"
            size: 16
            color: Theme.textSecondary
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: root.summary
            textFormat: Text.PlainText
            font: Theme.font(13)
            color: Theme.textPrimary
        }
        AbstractButton {
            objectName: "removePastedText"
            anchors.verticalCenter: parent.verticalCenter
            width: 24
            height: 24
            Accessible.name: qsTr("Remove the pasted text")
            onClicked: root.removeRequested()
            background: Item {}
            contentItem: SymbolImage {
                name: "multiply.circle.fill"
                size: 16
                color: Theme.textSecondary
            }
        }
    }
}

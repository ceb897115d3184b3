import QtQuick
import Velmora.Theme

// A key of the keyboard, drawn: its label on a raised rounded cap.
Rectangle {
    property alias text: label.text

    implicitWidth: Math.max(height, label.implicitWidth + 20)
    implicitHeight: 34
    radius: 7
    color: Theme.controlBackground
    border.width: 1
    border.color: Theme.controlBorderColor

    // The cap's lower edge.
    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 1
        height: 3
        radius: 6
        color: Theme.dark ? "#33000000" : "#14000000"
    }
    Text {
        textFormat: Text.PlainText
        id: label
        anchors.centerIn: parent
        anchors.verticalCenterOffset: -1
        font: Theme.font(Theme.callout.pixelSize, Font.DemiBold)
        color: Theme.textPrimary
    }
}

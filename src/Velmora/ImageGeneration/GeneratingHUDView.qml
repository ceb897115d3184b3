import QtQuick
import QtQuick.Controls
import Velmora.Theme
import Velmora.Components

// A "Generating" overlay over the whole area: a veil, and in its middle a
// grey box with a large white progress ring over the word.
Item {
    id: root

    implicitWidth: 400
    implicitHeight: 300

    Rectangle {
        anchors.fill: parent
        color: Theme.windowBackground
        opacity: 0.75
    }
    // It takes the clicks meant for what it covers.
    MouseArea { anchors.fill: parent; hoverEnabled: true }

    Rectangle {
        anchors.centerIn: parent
        width: 155
        height: content.implicitHeight + 34 + 19
        radius: 8
        color: Qt.rgba(0.65, 0.65, 0.65, 0.7)
        Column {
            id: content
            y: 34
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 25
            StrokeProgress {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 36
                height: 36
                strokeWidth: 3
                strokeColor: Qt.rgba(1, 1, 1, 0.35)
                progressColor: "white"
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: qsTr("Generating")
                font: Theme.body
                color: "white"
            }
        }
    }
}

import QtQuick

// A sample text on two translucent white layers. The design blends each layer
// in hard-light mode with what lies beneath; the scene graph has no blend
// modes, so the layers are plain 10 % white here.
Rectangle {
    implicitWidth: inner.width + 160
    implicitHeight: inner.height + 160
    color: Qt.rgba(1, 1, 1, 0.1)

    Rectangle {
        id: inner
        anchors.centerIn: parent
        width: sample.implicitWidth + 80
        height: sample.implicitHeight + 80
        color: Qt.rgba(1, 1, 1, 0.1)
        Text {
            id: sample
            anchors.centerIn: parent
            text: qsTr("Hello there, let’s talk and talk")
            color: "#ffffff"
        }
    }
}

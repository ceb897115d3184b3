import QtQuick
import Velmora.Theme

// The product name "Velmora" in white on a blue-to-cyan capsule, always at
// its full size (never truncated in a narrow toolbar).
Rectangle {
    implicitWidth: name.implicitWidth + 20
    implicitHeight: name.implicitHeight + 8
    width: implicitWidth
    height: implicitHeight
    radius: height / 2
    gradient: Gradient {
        orientation: Gradient.Horizontal
        GradientStop { position: 0; color: "#2f6bff" }
        GradientStop { position: 1; color: "#19c6e6" }
    }

    Text {
        id: name
        anchors.centerIn: parent
        text: qsTr("Velmora")
        font: Theme.font(Theme.footnote.pixelSize, Font.Bold)
        color: "#ffffff"
    }
}

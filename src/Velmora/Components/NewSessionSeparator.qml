import QtQuick
import QtQuick.Layouts
import Velmora.Theme

// Where the conversation's context was cut: "New Session" between two hair
// lines that fade out towards the outer ends.
RowLayout {
    spacing: 8
    implicitHeight: label.implicitHeight + 20

    Rectangle {
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        implicitHeight: 1
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: "transparent" }
            GradientStop { position: 1; color: Theme.separator }
        }
    }
    Text {
        id: label
        objectName: "sessionLabel"
        text: qsTr("New Session")
        font: Theme.footnote
        color: Theme.textSecondary
        Layout.leftMargin: 8
        Layout.rightMargin: 8
    }
    Rectangle {
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        implicitHeight: 1
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: Theme.separator }
            GradientStop { position: 1; color: "transparent" }
        }
    }
}

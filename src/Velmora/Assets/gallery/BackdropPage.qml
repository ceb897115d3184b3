import QtQuick
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Assets

// The material backdrop over a busy picture, in every material, so that
// their strengths can be compared; the first tile is the view as it is
// meant to be used, alone.
Rectangle {
    implicitWidth: 720
    implicitHeight: 470
    color: Theme.windowBackground

    // The picture behind: coloured bands and a line of text.
    Item {
        id: picture
        anchors.fill: parent
        anchors.margins: 24
        Rectangle { anchors.fill: parent; radius: 12; gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: "#ff7a59" }
            GradientStop { position: 0.5; color: "#a66bff" }
            GradientStop { position: 1; color: "#2bb5e8" }
        } }
        Repeater {
            model: 6
            Rectangle {
                required property int index
                x: 0
                y: 30 + index * 70
                width: picture.width
                height: 22
                color: index % 2 ? "#55ffffff" : "#33000000"
            }
        }
        Text {
            anchors.centerIn: parent
            text: "Velmora"
            font: Theme.font(96, Font.Black)
            color: "#ffffff"
            opacity: 0.85
        }
    }

    GridLayout {
        anchors.fill: parent
        anchors.margins: 48
        columns: 4
        rowSpacing: 16
        columnSpacing: 16
        Repeater {
            model: ["regular", "ultraThin", "thin", "thick", "ultraThick", "bar", "menu", "sidebar"]
            VisualEffectView {
                required property string modelData
                Layout.fillWidth: true
                Layout.fillHeight: true
                style: modelData
                radius: 10
                hairline: true
                Text {
                    anchors.centerIn: parent
                    text: parent.modelData
                    textFormat: Text.PlainText
                    font: Theme.headline
                    color: Theme.textPrimary
                }
            }
        }
    }
}

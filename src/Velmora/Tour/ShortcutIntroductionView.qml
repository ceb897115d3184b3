import QtQuick
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Tour

// Page 4 of the tour: a desktop key bound to Velmora with a prompt of one's
// own, as a still picture: the key is pressed for "Translate", Velmora
// introduces itself, the user gives an English sentence and the answer card
// shows its Chinese translation in gradient letters; the keys close it.
ColumnLayout {
    id: root

    spacing: 8

    component Bubble: Rectangle {
        property alias text: label.text
        property alias font: label.font
        property real maximumWidth: 10000
        implicitWidth: Math.min(maximumWidth, label.implicitWidth + 32)
        implicitHeight: label.implicitHeight + 20
        radius: 10
        color: Theme.bubbleBackground
        Text {
            textFormat: Text.PlainText
            id: label
            x: 16
            y: 10
            width: parent.width - 32
            font: Theme.body
            color: Theme.textPrimary
            wrapMode: Text.WordWrap
        }
    }

    TourPageTitle {
        title: qsTr("Desktop Shortcuts")
        subtitle: qsTr("You can bind a key of your desktop to Velmora with your own prompt, and Velmora will respond with the AI model")
    }

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 2

        Bubble {
            Layout.alignment: Qt.AlignRight
            Layout.rightMargin: 16
            Layout.bottomMargin: 16
            text: qsTr("Ctrl+Alt+T · Translate")
        }
        Bubble {
            Layout.alignment: Qt.AlignLeft
            Layout.leftMargin: 16
            Layout.bottomMargin: 16
            text: qsTr("I'm Velmora...")
        }
        Bubble {
            objectName: "sentenceBubble"
            Layout.alignment: Qt.AlignRight
            Layout.rightMargin: 16
            maximumWidth: 350
            text: qsTr("Earth’s smallest scuba diver may be a Costa Rican lizard with a body roughly as long as a toothpick.")
        }
        // The answer: the translation in gradient letters on a faint card,
        // never taller than 100 points.
        Rectangle {
            objectName: "answerCard"
            Layout.fillWidth: true
            Layout.margins: 16
            Layout.maximumHeight: 100
            implicitHeight: Math.min(100, answer.implicitHeight + 20)
            radius: 15
            clip: true
            color: Qt.alpha(Theme.bubbleBackground, 0.5)
            GradientParagraph {
                id: answer
                x: 16
                y: 10
                width: parent.width - 32
                height: implicitHeight
                text: qsTr("The smallest scuba diver on Earth may be a Costa Rican lizard about as long as a toothpick")
                font: Theme.font(Theme.title2.pixelSize, Font.DemiBold)
                colors: ["#e5484d", "#3e63dd", "#8e4ec6"]
            }
        }
        Row {
            Layout.alignment: Qt.AlignHCenter
            Layout.bottomMargin: 20
            spacing: 6
            Keycap { text: "Ctrl" }
            Keycap { text: "Alt" }
            Keycap { text: "T" }
        }
    }
}

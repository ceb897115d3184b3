import QtQuick
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Components
import Velmora.Components.Gallery
import Velmora.AutoCompletion

// The loading window at the caret of a field while an answer streams into
// it, its dots at each step, and the notice there when an answer could not
// be written (or the application shares no text).
Rectangle {
    implicitWidth: 640
    implicitHeight: layout.implicitHeight + 64
    color: Theme.textBackground

    ColumnLayout {
        id: layout
        x: 32
        y: 32
        spacing: 28

        PageSection {
            title: "At the caret of another application's field"
            Rectangle {
                implicitWidth: 520
                implicitHeight: 120
                radius: 6
                color: Theme.primaryBackground
                border.width: 1
                border.color: Theme.controlBorderColor
                Column {
                    x: 12
                    y: 12
                    Text { text: "Dear Ann,"; font: Theme.body; color: Theme.textPrimary }
                    Row {
                        spacing: 8
                        Text { id: command; text: "/chat how do I say thank you in Japanese?"; font: Theme.body; color: Theme.textPrimary }
                        AutoCompleteLoadingView { anchors.verticalCenter: command.verticalCenter; counter: 2 }
                    }
                    Text { text: "You can say"; font: Theme.body; color: Theme.textPrimary }
                }
            }
        }

        PageSection {
            title: "An answer that could not be written into the field"
            AutoCompleteNoticeView {
                message: qsTr("The answer could not be written into the field. Copy it from here.")
                answer: "In Japanese you say ありがとう (arigatō), or ありがとうございます (arigatō gozaimasu) to be polite."
            }
        }

        PageSection {
            title: "An application that does not share its text"
            AutoCompleteNoticeView {
                message: qsTr("This application does not share its text with the accessibility bus, so Velmora cannot read a command here.")
            }
        }

        PageSection {
            title: "Dots: none, one, two, three"
            RowLayout {
                spacing: 24
                Repeater {
                    model: [0, 1, 2, 3]
                    AutoCompleteLoadingView {
                        required property int modelData
                        counter: modelData
                        tickInterval: 1000000
                    }
                }
            }
        }
    }
}

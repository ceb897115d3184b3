import QtQuick
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Sheets
import Velmora.Playgrounds

// A subject passing values to whoever listens, read ten times slower than it
// sends; each branch listens with a stream of its own, and every stream ends
// after the last value.
Rectangle {
    implicitWidth: 420
    implicitHeight: 220
    color: Theme.windowBackground

    StreamPlayground { id: stream; producer: StreamPlayground.PassThrough }
    ErrorAlertDialog { alert: stream.errorAlert }

    ColumnLayout {
        anchors.centerIn: parent
        spacing: 16
        Loader {
            Layout.alignment: Qt.AlignHCenter
            sourceComponent: stream.count < 51 ? first : later
        }
        Text {
            Layout.alignment: Qt.AlignHCenter
            objectName: "streamState"
            text: stream.ended ? "The stream has ended" : "Reading"
            textFormat: Text.PlainText
            font: Theme.footnote
            color: Theme.textTertiary
        }
    }
    Component { id: first; StreamBranch { playground: stream; first: "Count: " + stream.count; second: "Value: " + stream.value } }
    Component { id: later; StreamBranch { playground: stream; first: "Count > 50: " + stream.count; second: "Value: " + stream.value } }
}

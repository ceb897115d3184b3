import QtQuick
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Sheets
import Velmora.Playgrounds

// One stream shared by every reader, read ten times slower than it is
// produced; each switch of the two branches stops the branch's reader, which
// ends the shared stream for good ("terminated" on the standard output).
Rectangle {
    implicitWidth: 420
    implicitHeight: 220
    color: Theme.windowBackground

    StreamPlayground { id: stream; producer: StreamPlayground.SharedStream }
    ErrorAlertDialog { alert: stream.errorAlert }

    ColumnLayout {
        anchors.centerIn: parent
        spacing: 16
        Loader {
            Layout.alignment: Qt.AlignHCenter
            sourceComponent: stream.count % 10 !== 0 ? tenths : whole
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
    Component { id: tenths; StreamBranch { playground: stream; first: "Count/10" + stream.count; second: "Value" + stream.value } }
    Component { id: whole; StreamBranch { playground: stream; first: "Count" + stream.count; second: "Value" + stream.value } }
}

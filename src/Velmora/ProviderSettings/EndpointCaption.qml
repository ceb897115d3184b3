import QtQuick
import QtQuick.Layouts
import Velmora.Theme
import Velmora.ProviderSettings

// Under an address field: where the chat requests will go, as the typed
// address leads there.
Text {
    id: root

    property string url

    objectName: "requestURL"
    Layout.fillWidth: true
    visible: url.length > 0
    text: qsTr("Requests go to %1").arg(url)
    textFormat: Text.PlainText
    font: Theme.caption
    color: Theme.textSecondary
    // The whole address: the part an elision would hide (path, api-version) is what the user checks.
    // Words break at spaces; only an address longer than the line is broken inside.
    wrapMode: Text.Wrap
}

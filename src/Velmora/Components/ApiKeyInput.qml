import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Velmora.Theme
import Velmora.Components

// The entry for an API key: hidden while typed, with an eye button beside it
// that shows it readable and hides it again. The button is disabled while the
// key is empty, and a cleared key is hidden again, so a new key never appears
// in clear text by itself.
RowLayout {
    id: root

    property string title: qsTr("Key")
    property string apiKey
    property string placeholder: "*******************"
    property bool isSecured: true
    // The toggle's spoken name.
    readonly property string revealLabel: isSecured ? qsTr("Show") : qsTr("Hide")

    spacing: 6
    onApiKeyChanged: if (apiKey.length === 0) isSecured = true

    InputField {
        id: field
        objectName: "keyField"
        Layout.fillWidth: true
        value: root.apiKey
        echoMode: root.isSecured ? TextInput.Password : TextInput.Normal
        placeholderText: root.isSecured ? root.placeholder : ""
        Accessible.name: root.title
        fieldLabel: root.title
        // Shown or hidden, a screen reader reads what the screen shows.
        readonly property bool holdsSecret: true
        inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
        onEdited: root.apiKey = text
    }

    T.Button {
        id: toggle
        objectName: "revealButton"
        enabled: root.apiKey.length > 0
        implicitWidth: 26
        implicitHeight: 26
        Accessible.name: root.revealLabel
        focusPolicy: Qt.TabFocus
        onClicked: root.isSecured = !root.isSecured

        contentItem: Item {
            SymbolImage {
                anchors.centerIn: parent
                name: root.isSecured ? "eye" : "eye.slash"
                size: 14
                color: toggle.enabled ? Theme.textSecondary : Theme.textQuaternary
            }
        }
        background: Rectangle {
            radius: 6
            color: toggle.down ? Theme.fillTertiary : toggle.hovered ? Theme.fillQuaternary : "transparent"
        }
    }
}

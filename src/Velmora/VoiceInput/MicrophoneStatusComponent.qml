import QtQuick
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Components
import Velmora.VoiceInput

// The microphone row of the voice-input page: granted with a check mark, or
// (no microphone found) the warning with the way to the help on it, or the
// request text with "Continue". Its host binds isPermissionGranted.
Rectangle {
    id: root

    property string label: qsTr("Microphone permission is required")
    property alias isPermissionGranted: status.granted
    readonly property MicrophoneStatus status: status

    MicrophoneStatus { id: status }

    Layout.fillWidth: true
    implicitWidth: 420
    implicitHeight: (status.granted ? grantedRow.implicitHeight
                     : status.statusName === "denied" ? deniedColumn.implicitHeight
                     : requestColumn.implicitHeight) + 24
    radius: 8
    color: Theme.primaryBackground
    border.width: 1
    border.color: Theme.controlBorderColor

    onVisibleChanged: if (visible) status.refresh()

    RowLayout {
        id: grantedRow
        objectName: "microphoneGranted"
        visible: status.granted
        anchors.left: parent.left
        anchors.leftMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 5
        SymbolImage { name: "checkmark.circle.fill"; size: 17; color: Theme.success }
        Text {
            text: qsTr("Microphone permission granted")
            font: Theme.body
            color: Theme.textPrimary
        }
    }

    ColumnLayout {
        id: deniedColumn
        objectName: "microphoneDenied"
        visible: !status.granted && status.statusName === "denied"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 10
        RowLayout {
            spacing: 5
            SymbolImage { name: "exclamationmark.triangle.fill"; size: 17; color: Theme.warning }
            Text {
                text: qsTr("No microphone found")
                font: Theme.body
                color: Theme.textPrimary
            }
        }
        Text {
            Layout.fillWidth: true
            text: qsTr("Connect a microphone, or choose one as the input device in your desktop's sound settings, to use voice input.")
            font: Theme.subheadline
            color: Theme.textSecondary
            wrapMode: Text.WordWrap
        }
        LinearButton {
            objectName: "microphoneOpenSettings"
            text: qsTr("Open System Settings")
            Accessible.name: qsTr("Open System Settings")
            onClicked: status.openSettings()
        }
    }

    ColumnLayout {
        id: requestColumn
        objectName: "microphoneRequest"
        visible: !status.granted && status.statusName !== "denied"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 10
        Text {
            Layout.fillWidth: true
            text: root.label
            textFormat: Text.PlainText
            font: Theme.body
            color: Theme.textPrimary
            wrapMode: Text.WordWrap
        }
        LinearButton {
            objectName: "microphoneContinue"
            text: qsTr("Continue")
            Accessible.name: qsTr("Continue")
            onClicked: status.request()
        }
    }
}

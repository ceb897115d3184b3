import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Components
import Velmora.Sheets
import Velmora.Accounts

// Registers an API key on the team's server under a name. The key field is
// masked; what is typed stays as a draft until the server takes the key.
TeamFormSheet {
    id: root

    property string teamId
    property AddKeySheetModel viewModel: AddKeySheetModel { teamId: root.teamId }
    signal keyAdded(var key)

    onOpened: nameField.forceActiveFocus()
    title: qsTr("Add Key")
    onClosed: viewModel.keepDraft()

    Connections {
        target: root.viewModel
        function onAdded(key) {
            root.close()
            root.keyAdded(key)
        }
    }

    TeamFormSheet.Section {
        header: qsTr("Name")
        InputField {
            id: nameField
            objectName: "keyNameField"
            Layout.fillWidth: true
            placeholderText: qsTr("Name")
            value: root.viewModel.name
            onEdited: root.viewModel.name = text
        }
    }
    TeamFormSheet.Section {
        header: qsTr("Key")
        InputField {
            objectName: "keyValueField"
            fieldLabel: qsTr("Key")
            Layout.fillWidth: true
            echoMode: TextInput.Password
            placeholderText: qsTr("sk-****")
            inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
            font: Theme.monoFont(Theme.body.pixelSize)
            value: root.viewModel.key
            onEdited: root.viewModel.key = text
        }
    }
    TeamActionButton {
        objectName: "saveKeyButton"
        Layout.fillWidth: true
        Layout.topMargin: 4
        minimumHeight: 36
        text: root.viewModel.loading ? qsTr("Saving") : qsTr("Add Key")
        loading: root.viewModel.loading
        labelWhileLoading: true
        enabled: root.viewModel.canAdd
        onClicked: root.viewModel.add()
    }

    ErrorAlertDialog {
        objectName: "addKeyAlert"
        alert: root.viewModel.alert
    }
}

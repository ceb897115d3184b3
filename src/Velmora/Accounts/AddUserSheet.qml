import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Components
import Velmora.Sheets
import Velmora.Accounts

// Creates a member of the team's server from a name; the member made,
// token included, is handed on through userAdded.
TeamFormSheet {
    id: root

    property string teamId
    property AddUserSheetModel viewModel: AddUserSheetModel { teamId: root.teamId }
    signal userAdded(var user)

    onOpened: nameField.forceActiveFocus()
    title: qsTr("Add User")

    Connections {
        target: root.viewModel
        function onAdded(user) {
            root.close()
            root.userAdded(user)
        }
    }

    TeamFormSheet.Section {
        header: qsTr("Name")
        InputField {
            id: nameField
            objectName: "userNameField"
            Layout.fillWidth: true
            placeholderText: qsTr("Name")
            value: root.viewModel.name
            onEdited: root.viewModel.name = text
        }
    }
    TeamActionButton {
        objectName: "saveUserButton"
        Layout.fillWidth: true
        Layout.topMargin: 4
        minimumHeight: 36
        text: root.viewModel.loading ? qsTr("Saving") : qsTr("Add User")
        loading: root.viewModel.loading
        labelWhileLoading: true
        enabled: root.viewModel.canAdd
        onClicked: root.viewModel.add()
    }

    ErrorAlertDialog {
        objectName: "addUserAlert"
        alert: root.viewModel.alert
    }
}

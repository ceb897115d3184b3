import QtQuick
import QtQuick.Controls
import Velmora.Theme
import Velmora.Sheets
import Velmora.Accounts
import Velmora.Accounts.Gallery

// Deleting a member, a key or leaving the team asks first: the dashboard's
// question as it stands over the page.
Rectangle {
    implicitWidth: 640
    implicitHeight: 560
    color: Theme.windowBackground
    TeamScreen {
        anchors.fill: parent
        viewModel: AccountsGallery.dashboard(true)
    }
    AlertDialog {
        title: qsTr("Are you sure?")
        buttons: [{ text: qsTr("Cancel"), role: "cancel" }, { text: qsTr("Confirm"), role: "destructive" }]
        shown: true
        closePolicy: Popup.NoAutoClose
    }
}

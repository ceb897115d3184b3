import QtQuick
import QtQuick.Controls
import Velmora.Theme
import Velmora.Accounts
import Velmora.Accounts.Gallery

// The member sheet over the dashboard.
Rectangle {
    implicitWidth: 640
    implicitHeight: 560
    color: Theme.windowBackground
    TeamScreen {
        anchors.fill: parent
        viewModel: AccountsGallery.dashboard(true)
    }
    AddUserSheet {
        viewModel: AccountsGallery.addUser()
        shown: true
        closePolicy: Popup.NoAutoClose
    }
}

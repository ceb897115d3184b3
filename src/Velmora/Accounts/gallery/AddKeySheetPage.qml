import QtQuick
import QtQuick.Controls
import Velmora.Theme
import Velmora.Accounts
import Velmora.Accounts.Gallery

// The key sheet over the dashboard.
Rectangle {
    implicitWidth: 640
    implicitHeight: 560
    color: Theme.windowBackground
    TeamScreen {
        anchors.fill: parent
        viewModel: AccountsGallery.dashboard(true)
    }
    AddKeySheet {
        viewModel: AccountsGallery.addKey()
        shown: true
        closePolicy: Popup.NoAutoClose
    }
}

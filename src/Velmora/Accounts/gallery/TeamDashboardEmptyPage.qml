import QtQuick
import QtQuick.Controls
import Velmora.Theme
import Velmora.Accounts
import Velmora.Accounts.Gallery

// A fresh team: no keys, only the administrator.
Rectangle {
    implicitWidth: 640
    implicitHeight: 460
    color: Theme.windowBackground
    TeamScreen {
        anchors.fill: parent
        viewModel: AccountsGallery.dashboard(true, 0, 1)
    }
}

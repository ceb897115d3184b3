import QtQuick
import QtQuick.Controls
import Velmora.Theme
import Velmora.Accounts
import Velmora.Accounts.Gallery

// A member's dashboard: only Exit Team.
Rectangle {
    implicitWidth: 640
    implicitHeight: 300
    color: Theme.windowBackground
    TeamScreen {
        anchors.fill: parent
        viewModel: AccountsGallery.dashboard(false)
    }
}

import QtQuick
import QtQuick.Controls
import Velmora.Theme
import Velmora.Accounts
import Velmora.Accounts.Gallery

// The administrator's dashboard: keys, members with their spending, Exit Team.
Rectangle {
    implicitWidth: 640
    implicitHeight: 760
    color: Theme.windowBackground
    TeamScreen {
        anchors.fill: parent
        viewModel: AccountsGallery.dashboard(true)
    }
}

import QtQuick
import QtQuick.Controls
import Velmora.Theme
import Velmora.Accounts
import Velmora.Accounts.Gallery

// Inviting a member: the link that joins them, selectable, with Copy.
Rectangle {
    implicitWidth: 640
    implicitHeight: 560
    color: Theme.windowBackground
    TeamScreen {
        id: screen
        anchors.fill: parent
        viewModel: AccountsGallery.dashboard(true)
    }
    Timer { running: true; interval: 0; onTriggered: screen.viewModel.invite(2) }
}

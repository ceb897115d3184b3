import QtQuick
import QtQuick.Controls
import Velmora.Theme
import Velmora.Accounts
import Velmora.Accounts.Gallery

// A dashboard whose first call failed: why, and a retry above Exit Team.
Rectangle {
    implicitWidth: 640
    implicitHeight: 300
    color: Theme.windowBackground
    TeamScreen {
        anchors.fill: parent
        viewModel: AccountsGallery.unreachableDashboard()
    }
}

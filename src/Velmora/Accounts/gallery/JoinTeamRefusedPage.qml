import QtQuick
import QtQuick.Controls
import Velmora.Theme
import Velmora.Accounts
import Velmora.Accounts.Gallery

// An invitation to a plain-HTTP server on another machine: refused.
Rectangle {
    implicitWidth: 460
    implicitHeight: 480
    color: Theme.primaryBackground
    JoinTeamScreen {
        anchors.fill: parent
        viewModel: AccountsGallery.joinTeam("http://team.example.com")
    }
}

import QtQuick
import QtQuick.Controls
import Velmora.Theme
import Velmora.Accounts
import Velmora.Accounts.Gallery

// The page of a team invitation.
Rectangle {
    implicitWidth: 460
    implicitHeight: 480
    color: Theme.primaryBackground
    JoinTeamScreen {
        anchors.fill: parent
        viewModel: AccountsGallery.joinTeam("https://team.example.com")
    }
}

import QtQuick
import QtQuick.Controls
import Velmora.Theme
import Velmora.Accounts
import Velmora.Accounts.Gallery

// Setting up a team server over HTTPS, with a TLS domain typed.
Rectangle {
    implicitWidth: 600
    implicitHeight: 700
    color: Theme.primaryBackground
    AddTeamScreen {
        anchors.fill: parent
        viewModel: AccountsGallery.addTeam("https", false)
    }
}

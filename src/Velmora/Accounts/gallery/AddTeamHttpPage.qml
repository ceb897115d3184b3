import QtQuick
import QtQuick.Controls
import Velmora.Theme
import Velmora.Accounts
import Velmora.Accounts.Gallery

// Setting up a plain-HTTP team server whose administrator exists: the root token is asked.
Rectangle {
    implicitWidth: 600
    implicitHeight: 700
    color: Theme.primaryBackground
    AddTeamScreen {
        anchors.fill: parent
        viewModel: AccountsGallery.addTeam("http", true)
    }
}

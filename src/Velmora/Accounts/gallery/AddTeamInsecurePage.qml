import QtQuick
import QtQuick.Controls
import Velmora.Theme
import Velmora.Accounts
import Velmora.Accounts.Gallery

// The question before tokens go to a plain-HTTP server on another machine.
Rectangle {
    implicitWidth: 600
    implicitHeight: 700
    color: Theme.primaryBackground
    AddTeamScreen {
        id: screen
        anchors.fill: parent
        viewModel: AccountsGallery.addTeam("http", false)
    }
    Timer { running: true; interval: 0; onTriggered: screen.viewModel.connect() }
}

import QtQuick
import QtQuick.Controls
import Velmora.Theme
import Velmora.Accounts
import Velmora.Accounts.Gallery

// The cloud account with a subscription and a package.
Rectangle {
    implicitWidth: 600
    implicitHeight: 760
    color: Theme.primaryBackground
    CloudUsageScreen {
        anchors.fill: parent
        viewModel: AccountsGallery.cloudUsage(2)
    }
}

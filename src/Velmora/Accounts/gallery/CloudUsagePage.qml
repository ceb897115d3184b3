import QtQuick
import QtQuick.Controls
import Velmora.Theme
import Velmora.Accounts
import Velmora.Accounts.Gallery

// The cloud account with one product: what each kind used and the total against the limit.
Rectangle {
    implicitWidth: 600
    implicitHeight: 600
    color: Theme.primaryBackground
    CloudUsageScreen {
        anchors.fill: parent
        viewModel: AccountsGallery.cloudUsage(1)
    }
}

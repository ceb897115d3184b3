import QtQuick
import QtQuick.Controls
import Velmora.Theme
import Velmora.Accounts
import Velmora.Accounts.Gallery

// The cloud account's recent charges.
Rectangle {
    implicitWidth: 600
    implicitHeight: 480
    color: Theme.primaryBackground
    CloudRecordList {
        anchors.fill: parent
        viewModel: AccountsGallery.recentCharges()
    }
}

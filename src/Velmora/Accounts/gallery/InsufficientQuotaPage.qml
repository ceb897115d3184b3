import QtQuick
import QtQuick.Controls
import Velmora.Theme
import Velmora.Accounts
import Velmora.Accounts.Gallery

// The sheet of a used-up cloud quota.
Rectangle {
    implicitWidth: 440
    implicitHeight: 520
    color: Theme.windowBackground
    InsufficientQuotaScreen {
        anchors.fill: parent
        viewModel: AccountsGallery.quota()
    }
}

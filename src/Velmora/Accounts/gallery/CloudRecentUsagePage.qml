import QtQuick
import QtQuick.Controls
import Velmora.Theme
import Velmora.Accounts
import Velmora.Accounts.Gallery

// The cloud account's recent usage records, a plain list; an unreadable date is unknown.
Rectangle {
    implicitWidth: 600
    implicitHeight: 300
    color: Theme.primaryBackground
    CloudRecordList {
        anchors.fill: parent
        grouped: false
        viewModel: AccountsGallery.recentUsages()
    }
}

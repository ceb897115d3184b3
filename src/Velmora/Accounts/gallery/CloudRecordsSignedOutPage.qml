import QtQuick
import QtQuick.Controls
import Velmora.Theme
import Velmora.Accounts
import Velmora.Accounts.Gallery

// The recent charges page without a cloud account.
Rectangle {
    implicitWidth: 600
    implicitHeight: 360
    color: Theme.primaryBackground
    CloudRecentChargesScreen { anchors.fill: parent }
}

import QtQuick
import QtQuick.Controls
import Velmora.Theme
import Velmora.Accounts
import Velmora.Accounts.Gallery

// The cloud usage page without a cloud account.
Rectangle {
    implicitWidth: 600
    implicitHeight: 360
    color: Theme.primaryBackground
    CloudUsageScreen { anchors.fill: parent }
}

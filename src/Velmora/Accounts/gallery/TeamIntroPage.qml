import QtQuick
import QtQuick.Controls
import Velmora.Theme
import Velmora.Accounts
import Velmora.Accounts.Gallery

// The team set-up sheet as it opens: the introduction and Continue.
Rectangle {
    implicitWidth: 560
    implicitHeight: 660
    color: Theme.windowBackground
    TeamStackScreen { anchors.fill: parent }
}

import QtQuick
import QtQuick.Controls
import Velmora.Theme
import Velmora.Accounts

// A new root token that the keyring refused: shown, selectable and with
// Copy, since the server accepts no other (here over the set-up page).
Rectangle {
    implicitWidth: 600
    implicitHeight: 700
    color: Theme.primaryBackground
    AddTeamScreen { anchors.fill: parent }
    TokenSheet {
        title: qsTr("The team could not be stored")
        message: qsTr("The changes could not be saved: The keyring is locked\nKeep this root token: the server accepts no other administrator, and this is its only copy.")
        text: "5b0f2c6e-91a4-4d0b-8f3e-2c7d9a41e6b5"
        shown: true
        closePolicy: Popup.NoAutoClose
    }
}

import QtQuick
import Velmora.Theme
import Velmora.Sheets

// Shows an ErrorAlert: its message as the title and one "OK" button; closing
// the alert in any way dismisses it (the message is cleared too).
AlertDialog {
    id: root

    required property ErrorAlert alert

    title: alert.errorMessage
    buttons: [{ text: qsTr("OK"), role: "cancel" }]
    shown: alert.showAlert
    onClosed: alert.setPresented(false)
}

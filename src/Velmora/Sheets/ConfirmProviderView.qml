import QtQuick
import Velmora.Sheets

// Owns a confirmation queue for its content (content reaches it as `provider`)
// and shows the request on screen as an alert: the question as title, Cancel
// and a destructive button with the request's label.
//
// The alert answers for the request it presented, and only once it has
// closed: the next request may come up while the alert is still closing, and
// must neither be closed nor cancelled with it.
Item {
    id: root

    readonly property ConfirmProvider provider: ConfirmProvider {}
    default property alias content: holder.data

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height

    Item {
        id: holder
        anchors.fill: parent
    }

    AlertDialog {
        id: alert
        objectName: "confirmAlert"
        // The request this alert shows, and what the user chose for it.
        property string presentedId
        property bool accepted: false

        title: root.provider.message
        buttons: [
            { text: qsTr("Cancel"), role: "cancel", action: () => alert.accepted = false },
            { text: root.provider.confirmLabel, role: "destructive", action: () => alert.accepted = true }
        ]
        function present() {
            // A popup needs its window; a view not yet in one shows the
            // request once it is (its next change of what is shown).
            if (opened || !root.provider.showing || !root.Window.window)
                return
            presentedId = root.provider.shownId
            accepted = false
            open()
        }
        // Escape closes it like Cancel.
        onClosed: {
            const id = presentedId
            const accept = accepted
            presentedId = ""
            accepted = false
            if (accept)
                root.provider.acceptRequest(id)
            else
                root.provider.cancelRequest(id)
            if (root.provider.showing)
                Qt.callLater(alert.present)
        }
        Connections {
            target: root.provider
            function onShowConfirmChanged() {
                if (root.provider.showing && !alert.visible)
                    Qt.callLater(alert.present)
            }
        }
        Component.onCompleted: Qt.callLater(alert.present)
    }
}

import QtQuick
import Velmora.Sheets

// Owns a confirmation queue for its content (content reaches it as `provider`)
// and shows the request on screen as an alert: the question as title, Cancel
// and a destructive button with the request's label.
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
        title: root.provider.message
        shown: root.provider.showing
        buttons: [
            { text: qsTr("Cancel"), role: "cancel", action: () => root.provider.cancelShown() },
            { text: root.provider.confirmLabel, role: "destructive", action: () => root.provider.acceptShown() }
        ]
        // Escape: the request is cancelled like with the Cancel button.
        onClosed: if (root.provider.showing) root.provider.cancelShown()
    }
}

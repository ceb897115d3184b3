import QtQuick
import Velmora.Sheets

// Content with the standard close button: in a toolbar row above it, or
// floating over its top-trailing corner. The button sends dismissed and
// closes the popup that shows the content (`presentation`) when one is given.
Item {
    id: root

    enum Placement { Toolbar, Overlay }
    property int placement: Dismissible.Overlay
    property var presentation: null
    default property alias content: holder.data

    signal dismissed()

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height + (placement === Dismissible.Toolbar ? bar.height : 0)

    // QML cannot ask whether anyone handles dismissed: the signal is always
    // sent, and the presentation, when one is given, is closed.
    function dismiss() {
        root.dismissed()
        if (root.presentation)
            root.presentation.close()
    }

    Item {
        id: bar
        visible: root.placement === Dismissible.Toolbar
        width: parent.width
        height: visible ? 52 : 0
        DismissSheetButton {
            anchors.left: parent.left
            anchors.leftMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            onClicked: root.dismiss()
        }
    }
    Item {
        id: holder
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
    }
    DismissSheetButton {
        objectName: "dismissibleOverlayButton"
        visible: root.placement === Dismissible.Overlay
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 8
        onClicked: root.dismiss()
    }
}

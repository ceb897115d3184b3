import QtQuick
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Sheets

// Adds the app-wide close control to a sheet's content: floating over its
// top-trailing corner (inset 15) or in a toolbar above it.
Item {
    id: root

    enum Placement { PrimaryAction, Overlay }
    property int placement: ClosableGlobalSheet.Overlay
    default property alias content: holder.data

    implicitWidth: Math.max(holder.childrenRect.width, 200)
    implicitHeight: holder.childrenRect.height + (placement === ClosableGlobalSheet.PrimaryAction ? toolbar.height : 0)

    Item {
        id: toolbar
        visible: root.placement === ClosableGlobalSheet.PrimaryAction
        width: parent.width
        height: visible ? 48 : 0
        DismissGlobalSheetButton {
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
        }
    }

    Item {
        id: holder
        anchors.top: toolbar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
    }

    DismissGlobalSheetButton {
        visible: root.placement === ClosableGlobalSheet.Overlay
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.topMargin: 15
        anchors.rightMargin: 15
    }
}

import QtQuick
import QtQuick.Controls
import Velmora.Sheets
import Velmora.Shell
import Velmora.Shell.Gallery

// The first window over a store file it cannot read: the window works over a
// store in memory and says where the file is and that it was left as it is.
Item {
    implicitWidth: 960
    implicitHeight: 640

    RootView {
        anchors.fill: parent
        rootModel: ShellSample.rootModel
        sidebarModel: ShellSample.sidebarModel
    }
    AlertDialog {
        width: 440
        title: qsTr("The conversations cannot be read")
        message: ShellSample.unreadableStoreMessage
        shown: true
        closePolicy: Popup.NoAutoClose
    }
}

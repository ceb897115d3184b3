import QtQuick
import Velmora.Shell
import Velmora.Shell.Gallery

// The main window's content with a sidebar of pinned, recent, archived and
// prompt conversations; a pinned chat is open.
Item {
    implicitWidth: 960
    implicitHeight: 800

    RootView {
        anchors.fill: parent
        rootModel: ShellSample.rootModel
        sidebarModel: ShellSample.sidebarModel
    }
}

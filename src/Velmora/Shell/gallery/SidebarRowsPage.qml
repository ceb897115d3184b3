import QtQuick
import Velmora.Theme
import Velmora.Shell
import Velmora.Shell.Gallery

// The sidebar's own rows, as its list makes them, in two windows over the same
// conversations. Left: every section open, a pinned chat selected, pinned and
// untitled chats, prompts and archived chats. Right: Prompts and Archived chats
// closed, an unpinned chat selected.
Item {
    id: page
    implicitWidth: 24 + 2 * 250 + 24 + 24
    implicitHeight: 24 + 22 + 8 + 760 + 24

    AppTheme { id: theme; dark: Theme.dark }

    Rectangle { anchors.fill: parent; color: Theme.windowBackground }

    Row {
        x: 24
        y: 24
        spacing: 24

        Column {
            spacing: 8
            Text {
                text: "Every section open, a pinned chat selected"
                font: Theme.caption
                color: Theme.textSecondary
            }
            SidebarPanel {
                rootModel: ShellSample.rootModel
                sidebarModel: ShellSample.sidebarModel
            }
        }
        Column {
            spacing: 8
            Text {
                text: "Prompts and Archived chats closed"
                font: Theme.caption
                color: Theme.textSecondary
            }
            SidebarPanel {
                rootModel: ShellSample.closedRootModel
                sidebarModel: ShellSample.closedSidebarModel
            }
        }
    }

    // The sidebar column of a main window, on its own background.
    component SidebarPanel: Rectangle {
        id: panel
        required property RootViewModel rootModel
        required property SidebarModel sidebarModel
        width: 250
        height: 760
        radius: 8
        clip: true
        color: theme.sidebar.sidebarBackgroundColor
        border.color: Theme.controlBorderColor
        Sidebar {
            anchors.fill: parent
            appTheme: theme
            model: panel.sidebarModel
            rootModel: panel.rootModel
        }
    }
}

import QtQuick
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Shell

// Sidebar rows in their states: active, hovered look, pinned, long titles,
// scene icons, and a collapsible section.
Item {
    id: page
    implicitWidth: 300
    implicitHeight: column.implicitHeight + 32

    AppTheme { id: theme; dark: Theme.dark }

    Rectangle { anchors.fill: parent; color: theme.sidebar.sidebarBackgroundColor }

    ColumnLayout {
        id: column
        x: 16
        y: 16
        width: parent.width - 32
        spacing: 2

        SidebarLinkItem { Layout.fillWidth: true; appTheme: theme; title: "House"; iconName: "house"; active: true }
        SidebarLinkItem { Layout.fillWidth: true; appTheme: theme; title: "Scribble"; iconName: "scribble"; pinned: true }
        SidebarLinkItem { Layout.fillWidth: true; appTheme: theme; title: "Heart with a title far too long to fit in one line"; iconName: "heart" }
        SidebarLinkItem { Layout.fillWidth: true; appTheme: theme; title: "Image Generation"; sceneKind: RootViewModel.ImageGeneration }
        SidebarLinkItem { Layout.fillWidth: true; appTheme: theme; title: "Translation"; sceneKind: RootViewModel.Translation }
        DisclosureSection {
            Layout.fillWidth: true
            Layout.topMargin: 8
            label: SidebarSectionLabel { width: parent.width; appTheme: theme; title: "Prompts"; expanded: true }
            SidebarLinkItem { Layout.fillWidth: true; appTheme: theme; title: "Translator"; iconName: "translate" }
        }
        DisclosureSection {
            Layout.fillWidth: true
            expanded: false
            label: SidebarSectionLabel { width: parent.width; appTheme: theme; title: "Archived chats"; expanded: false }
            SidebarLinkItem { Layout.fillWidth: true; appTheme: theme; title: "Hidden"; iconName: "trash" }
        }
    }
}

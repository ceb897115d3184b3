import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Qt.labs.qmlmodels
import Velmora.Theme
import Velmora.Sheets
import Velmora.Components
import Velmora.Shell

// The navigation column of a main window: the title and cloud usage, the fixed
// entries, the Prompts, Recent chats and Archived chats sections, and the
// settings button. Clicking a row writes the window's scene.
Item {
    id: root

    required property AppTheme appTheme
    required property SidebarModel model
    required property RootViewModel rootModel

    signal settingsRequested(string tab)
    signal newPromptRequested()

    implicitWidth: 220

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: 10
        anchors.rightMargin: 10
        anchors.topMargin: 40
        spacing: 0

        // Title row
        RowLayout {
            Layout.fillWidth: true
            Layout.minimumHeight: 22
            Layout.topMargin: 8
            Layout.bottomMargin: 12
            Layout.leftMargin: 8
            spacing: 4
            Text {
                text: "Velmora"
                font.family: Theme.fontFamily
                font.pixelSize: Theme.title2.pixelSize
                font.bold: true
                color: root.appTheme.sidebar.activeTextColor
            }
            Item { Layout.fillWidth: true }
            AbstractButton {
                objectName: "usageIndicator"
                implicitWidth: 20
                implicitHeight: 20
                Accessible.name: qsTr("Usage")
                contentItem: ArcProgress {
                    progress: root.model.progress
                    color: Theme.textTertiary
                }
                background: null
                onClicked: root.settingsRequested("subscription")
                Component.onCompleted: root.model.updateProgress()
            }
        }

        // One virtualised list: only the rows in sight (and a margin) have
        // delegates, however many conversations are stored.
        ListView {
            id: list
            objectName: "sidebarList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: 2
            boundsBehavior: Flickable.StopAtBounds
            model: root.model.rows
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
            // One stop of the Tab order; the arrow keys go from row to row,
            // Return or Space opens the row, the menu key its menu. The
            // keyboard comes in on the window's current row (followActive).
            activeFocusOnTab: true
            currentIndex: -1

            delegate: DelegateChooser {
                role: "kind"
                DelegateChoice { roleValue: "entry"; EntryRow {} }
                DelegateChoice { roleValue: "header"; SectionHeader {} }
                DelegateChoice { roleValue: "conversation"; ConversationRow {} }
            }

            // A section opening or closing: its rows fade in or out while
            // the rows below slide to their new places.
            add: Transition {
                NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 180; easing.type: Easing.InOutQuad }
            }
            remove: Transition {
                NumberAnimation { property: "opacity"; to: 0; duration: 120; easing.type: Easing.InOutQuad }
            }
            move: Transition {
                NumberAnimation { property: "y"; duration: 180; easing.type: Easing.InOutQuad }
            }
            displaced: Transition {
                NumberAnimation { property: "y"; duration: 180; easing.type: Easing.InOutQuad }
                // A row caught in the middle of an interrupted fade ends opaque.
                NumberAnimation { property: "opacity"; to: 1; duration: 180 }
            }
        }

        // Bottom bar
        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 8
            Layout.topMargin: 8
            Layout.bottomMargin: 12
            AbstractButton {
                objectName: "settingsButton"
                implicitWidth: 24
                implicitHeight: 24
                Accessible.name: qsTr("Settings")
                contentItem: Item {
                    SymbolImage {
                        anchors.centerIn: parent
                        name: "gearshape"
                        size: 16
                        color: root.appTheme.sidebar.activeTextColor
                    }
                }
                background: null
                onClicked: root.model.openSettings("general")
            }
            Item { Layout.fillWidth: true }
        }
    }

    // Ctrl+1 to Ctrl+9: the row that carries the number, whether or not it
    // is scrolled into view.
    Instantiator {
        model: 9
        delegate: Shortcut {
            required property int index
            sequence: "Ctrl+" + (index + 1)
            enabled: root.visible
            onActivated: root.model.selectNumber(index + 1)
        }
    }

    // A fixed entry.
    component EntryRow: SidebarLinkItem {
        required title
        required sceneKind
        required property int number
        required property int index
        objectName: "fixedRow" + number
        width: ListView.view.width
        appTheme: root.appTheme
        // The new chat entry only while its chat is empty: its first message
        // makes a conversation, whose row is then the highlighted one.
        active: root.rootModel.sceneKind === sceneKind
                && (sceneKind !== RootViewModel.NewChat || root.rootModel.currentConversationId.length === 0)
        onActivated: root.rootModel.selectFixed(sceneKind)
        onActiveChanged: root.followActive(this, index)
        Component.onCompleted: root.followActive(this, index)
    }

    // A section's title with its disclosure triangle; a click anywhere on it
    // opens or closes the section.
    component SectionHeader: Item {
        id: header
        required property string section
        required property bool expanded
        objectName: section + "Section"
        width: ListView.view.width
        height: 38 // 8 above the title
        Accessible.role: Accessible.Button
        Accessible.name: label.title
        Accessible.onPressAction: root.model.toggleSection(header.section)

        TapHandler { onTapped: root.model.toggleSection(header.section) }
        SidebarSectionLabel {
            id: label
            y: 8
            width: parent.width
            height: 30
            appTheme: root.appTheme
            title: header.section === "prompts" ? qsTr("Prompts")
                 : header.section === "recent" ? qsTr("Recent chats") : qsTr("Archived chats")
            expanded: header.expanded
            AbstractButton {
                objectName: "addPromptButton"
                visible: header.section === "prompts"
                implicitWidth: visible ? 34 : 0
                implicitHeight: 30
                Accessible.name: qsTr("Add Prompt")
                contentItem: Item {
                    SymbolImage {
                        anchors.centerIn: parent
                        name: "pencil.and.outline"
                        size: 15
                        color: Theme.accentColor
                    }
                }
                background: null
                onClicked: root.newPromptRequested()
            }
        }
    }

    // A conversation row of one of the three sections.
    component ConversationRow: SidebarLinkItem {
        id: row
        required title
        required pinned
        required property string icon
        required property string section
        required property string conversationId
        required property int index
        readonly property bool promptRow: section === "prompts"
        objectName: (promptRow ? "promptRow:" : section === "archived" ? "archivedRow:" : "recentRow:") + conversationId
        width: ListView.view.width
        appTheme: root.appTheme
        iconName: icon
        sceneKind: RootViewModel.Chat
        active: root.rootModel.currentConversationId === conversationId
                && root.model.isHighlighted(conversationId, section, root.rootModel.selectedSection)
        onActivated: root.rootModel.selectChat(conversationId, section)
        onActiveChanged: root.followActive(this, index)
        Component.onCompleted: root.followActive(this, index)
        onContextMenuRequested: position => root.openContextMenu(row, conversationId, promptRow, position)
    }

    // While the keyboard is elsewhere, the list's current row is the
    // window's: Tab comes into the list there.
    function followActive(row, index) {
        if (row.active && !list.activeFocus)
            list.currentIndex = index
    }

    function openContextMenu(row, conversationId, isPrompt, position) {
        contextMenu.active = true
        const menu = contextMenu.item
        menu.conversationId = conversationId
        menu.isPrompt = isPrompt
        menu.items = root.model.contextMenu(conversationId, isPrompt)
        menu.popup(row, position)
    }

    // Built the first time a row is right-clicked.
    OnDemand {
        id: contextMenu
        sourceComponent: KitMenu {
            id: menu
            objectName: "conversationMenu"
            property string conversationId
            property bool isPrompt
            property var items: []
            Instantiator {
                model: menu.items
                delegate: KitMenuItem {
                    required property var modelData
                    text: modelData.separator ? "" : modelData.text
                    separator: modelData.separator === true
                    symbol: modelData.icon || ""
                    reserveSymbol: true
                    destructive: modelData.destructive === true
                    onTriggered: root.model.perform(modelData.action, menu.conversationId, menu.isPrompt)
                }
                onObjectAdded: (index, object) => menu.insertItem(index, object)
                onObjectRemoved: (index, object) => menu.removeItem(object)
            }
        }
    }
}

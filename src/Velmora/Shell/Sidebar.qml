import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Sheets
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

        ScrollView {
            id: scroll
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: availableWidth
            ScrollBar.vertical.policy: ScrollBar.AsNeeded
            clip: true

            ColumnLayout {
                width: scroll.availableWidth
                spacing: 2

                Repeater {
                    model: root.model.sceneItems
                    delegate: SidebarLinkItem {
                        required property var modelData
                        Layout.fillWidth: true
                        objectName: "fixedRow" + modelData.number
                        appTheme: root.appTheme
                        title: modelData.title
                        sceneKind: modelData.kind
                        number: modelData.number
                        active: root.rootModel.sceneKind === modelData.kind
                        onActivated: root.rootModel.selectFixed(modelData.kind)
                    }
                }

                DisclosureSection {
                    objectName: "promptsSection"
                    Layout.fillWidth: true
                    Layout.topMargin: 8
                    expanded: root.model.togglePrompts
                    onToggled: root.model.togglePrompts = !root.model.togglePrompts
                    label: SidebarSectionLabel {
                        width: parent.width
                        appTheme: root.appTheme
                        title: qsTr("Prompts")
                        expanded: root.model.togglePrompts
                        AbstractButton {
                            objectName: "addPromptButton"
                            implicitWidth: 34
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
                    Repeater {
                        model: root.model.prompts
                        delegate: ConversationRow { promptRow: true }
                    }
                }

                DisclosureSection {
                    objectName: "recentSection"
                    Layout.fillWidth: true
                    Layout.topMargin: 8
                    expanded: root.model.toggleHistory
                    onToggled: root.model.toggleHistory = !root.model.toggleHistory
                    label: SidebarSectionLabel {
                        width: parent.width
                        appTheme: root.appTheme
                        title: qsTr("Recent chats")
                        expanded: root.model.toggleHistory
                    }
                    Repeater {
                        model: root.model.recent
                        delegate: ConversationRow {}
                    }
                }

                DisclosureSection {
                    objectName: "archivedSection"
                    Layout.fillWidth: true
                    Layout.topMargin: 8
                    expanded: root.model.toggleArchived
                    onToggled: root.model.toggleArchived = !root.model.toggleArchived
                    label: SidebarSectionLabel {
                        width: parent.width
                        appTheme: root.appTheme
                        title: qsTr("Archived chats")
                        expanded: root.model.toggleArchived
                    }
                    Repeater {
                        model: root.model.archived
                        delegate: ConversationRow { archivedRow: true }
                    }
                }
                Item { Layout.preferredHeight: 8 }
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

    // A conversation row of one of the three lists.
    component ConversationRow: SidebarLinkItem {
        id: row
        required property var model
        property bool promptRow: false
        property bool archivedRow: false
        readonly property string conversationId: model.conversationId
        objectName: (promptRow ? "promptRow:" : archivedRow ? "archivedRow:" : "recentRow:") + conversationId
        Layout.fillWidth: true
        appTheme: root.appTheme
        title: model.title
        iconName: model.icon
        pinned: model.pinned
        sceneKind: RootViewModel.Chat
        number: archivedRow ? 0 : model.shortcutNumber
        active: root.rootModel.sceneKey.length > 0 && root.rootModel.isCurrent(RootViewModel.Chat, conversationId)
        onActivated: root.rootModel.selectChat(conversationId)
        onContextMenuRequested: position => {
            contextMenu.conversationId = conversationId
            contextMenu.isPrompt = promptRow
            contextMenu.items = root.model.contextMenu(conversationId, promptRow)
            contextMenu.popup(row, position)
        }
    }

    Menu {
        id: contextMenu
        objectName: "conversationMenu"
        property string conversationId
        property bool isPrompt
        property var items: []
        Instantiator {
            model: contextMenu.items
            delegate: MenuItem {
                required property var modelData
                text: modelData.separator ? "" : modelData.text
                enabled: !modelData.separator
                height: modelData.separator ? 9 : implicitHeight
                font: Theme.body
                contentItem: Loader { sourceComponent: modelData.separator ? separatorLine : itemText }
                onTriggered: root.model.perform(modelData.action, contextMenu.conversationId, contextMenu.isPrompt)
                Component {
                    id: separatorLine
                    Item { Rectangle { anchors.verticalCenter: parent.verticalCenter; width: parent.width; height: 1; color: Theme.separator } }
                }
                Component {
                    id: itemText
                    Row {
                        spacing: 8
                        SymbolImage {
                            anchors.verticalCenter: parent.verticalCenter
                            name: modelData.icon || ""
                            size: 14
                            visible: name.length > 0
                            color: label.color
                        }
                        Text {
                            id: label
                            anchors.verticalCenter: parent.verticalCenter
                            leftPadding: modelData.icon ? 0 : 22
                            text: modelData.text
                            font: Theme.body
                            color: modelData.destructive ? Theme.destructive : Theme.textPrimary
                        }
                    }
                }
            }
            onObjectAdded: (index, object) => contextMenu.insertItem(index, object)
            onObjectRemoved: (index, object) => contextMenu.removeItem(object)
        }
    }
}

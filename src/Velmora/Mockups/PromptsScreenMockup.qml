import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Theme
import Velmora.ChatInputBar
import Velmora.PreviewSupport
import Velmora.Mockups

// A start screen as a study: quick entries, saved prompts and recent chats
// above the real input bar, which shows the casual chat (no conversation of
// its own yet) in the preview store; the model in the toolbar.
Rectangle {
    id: root

    implicitWidth: 640
    implicitHeight: 660
    color: Theme.chatsBackground

    // Held here, so that they live as long as the screen.
    readonly property var inputBar: Preview.newInputBar()
    readonly property var casualChat: Preview.newCasualChat()

    component Heading: Text { textFormat: Text.PlainText; font: Theme.subheadline; color: Theme.textSecondary }
    component PromptRow: RowLayout { Layout.fillWidth: true; spacing: 8 }

    MockToolbar {
        id: toolbar
        width: parent.width
        principal: RowLayout {
            spacing: 6
            Text { text: "GPT 4O"; font: Theme.font(Theme.headline.pixelSize, Font.Bold); color: Theme.textPrimary }
            SymbolImage { name: "chevron.down"; size: 10; color: Theme.textSecondary }
        }
    }

    Flickable {
        id: scroller
        anchors.top: toolbar.bottom
        anchors.bottom: bar.top
        anchors.bottomMargin: 8
        width: parent.width
        contentWidth: width
        contentHeight: sections.implicitHeight + 32
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

        ColumnLayout {
            id: sections
            x: 16
            y: 16
            width: scroller.width - 32
            spacing: 30

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 10
                PromptRow {
                    MyPromptItemMockup { symbol: "sparkles"; title: qsTr("Casual Chat") }
                    MyPromptItemMockup { symbol: "sparkles"; title: qsTr("Writing Assistant") }
                }
                PromptRow {
                    MyPromptItemMockup { symbol: "sparkles"; title: qsTr("Translate") }
                    MyPromptItemMockup { symbol: "sparkles"; title: qsTr("Generate Images") }
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 10
                Heading { text: "Prompts" }
                PromptRow {
                    MyPromptItemMockup { symbol: "sparkles"; title: qsTr("Counsellor") }
                    MyPromptItemMockup { symbol: "sparkles"; title: qsTr("Word Helper") }
                }
                PromptRow {
                    MyPromptItemMockup { symbol: "sparkles"; title: qsTr("Count") }
                    MyPromptItemMockup { symbol: "ellipsis"; title: qsTr("More") }
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 10
                Heading { text: qsTr("Continue Your Last Chat") }
                HistoryItemMockup { title: qsTr("A talk about the crops of the past"); badge: qsTr("Casual Chat") }
                HistoryItemMockup { title: qsTr("Saying Hello") }
                HistoryItemMockup { title: qsTr("A talk about ancient ruins"); badge: qsTr("Translation Assistant") }
            }
        }
    }

    BottomBar {
        id: bar
        objectName: "mockupInputBar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        anchors.bottomMargin: 12
        model: root.inputBar
        conversation: root.casualChat
    }
}

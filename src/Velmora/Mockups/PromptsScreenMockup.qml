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
                    MyPromptItemMockup { symbol: "sparkles"; title: "随便聊聊" }
                    MyPromptItemMockup { symbol: "sparkles"; title: "写作助手" }
                }
                PromptRow {
                    MyPromptItemMockup { symbol: "sparkles"; title: "翻译" }
                    MyPromptItemMockup { symbol: "sparkles"; title: "生成图片" }
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 10
                Heading { text: "Prompts" }
                PromptRow {
                    MyPromptItemMockup { symbol: "sparkles"; title: "心理助手" }
                    MyPromptItemMockup { symbol: "sparkles"; title: "单词助手" }
                }
                PromptRow {
                    MyPromptItemMockup { symbol: "sparkles"; title: "个数" }
                    MyPromptItemMockup { symbol: "ellipsis"; title: "更多" }
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 10
                Heading { text: "继续上次的聊天" }
                HistoryItemMockup { title: "关于历史农作物的讨论"; badge: "随便聊聊" }
                HistoryItemMockup { title: "问好" }
                HistoryItemMockup { title: "古遗迹的讨论"; badge: "翻译助手" }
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

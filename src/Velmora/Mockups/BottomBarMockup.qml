import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Theme
import Velmora.ChatInputBar
import Velmora.PreviewSupport
import Velmora.Mockups

// The chat window as a study: four exchanges of user and assistant rows, each
// assistant row with its tool-call row, the conversation's title and model in
// the toolbar, and the real input bar over the sample conversation under the
// messages, on a background that fades in 15 points above it.
Rectangle {
    id: root

    implicitWidth: 720
    implicitHeight: 780
    color: Theme.chatsBackground

    // Held here, so that they live as long as the screen.
    readonly property var inputBar: Preview.newInputBar()

    MockToolbar {
        id: toolbar
        width: parent.width
        z: 1
        // The tinted band under the toolbar.
        Rectangle {
            anchors.fill: parent
            z: -1
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: Qt.rgba(0.69, 0.32, 0.87, 0.1) }
                GradientStop { position: 1; color: Qt.rgba(1.0, 0.58, 0.0, 0.1) }
            }
        }
        navigation: [
            ToolbarIcon { symbol: "chevron.left"; accessibilityLabel: "Back" },
            ToolbarIcon { symbol: "square.and.pencil"; accessibilityLabel: "Edit" }
        ]
        principal: RowLayout {
            spacing: 6
            ColumnLayout {
                spacing: 0
                Text { Layout.alignment: Qt.AlignHCenter; text: qsTr("Cheer Me Up"); font: Theme.font(Theme.subheadline.pixelSize, Font.Bold); color: Theme.textPrimary }
                Text { textFormat: Text.PlainText; Layout.alignment: Qt.AlignHCenter; text: "GPT-4o".toUpperCase(); font: Theme.caption2; color: Theme.textSecondary }
            }
            SymbolImage { name: "chevron.right"; size: 9; color: Theme.textSecondary }
        }
        primaryAction: ToolbarIcon { symbol: "sparkles"; symbolSize: Theme.subheadline.pixelSize + 2 }
    }

    Flickable {
        id: messages
        anchors.top: toolbar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        contentWidth: width
        contentHeight: column.implicitHeight + 32 + bar.height + 24
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

        ColumnLayout {
            id: column
            x: 16
            y: 16
            width: messages.width - 32
            spacing: 25
            Repeater {
                model: 4
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 25
                    UserMessageViewMockUp {}
                    MessageViewMockUp {}
                }
            }
        }
    }

    // The input bar and the fade under it.
    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: bar.height + 24 + 15
        gradient: Gradient {
            GradientStop { position: 0; color: Qt.alpha(Theme.chatsBackground, 0) }
            GradientStop { position: 15 / (bar.height + 39); color: Theme.chatsBackground }
        }
    }
    BottomBar {
        id: bar
        objectName: "mockupInputBar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 12
        model: root.inputBar
        conversation: Preview.sampleChat
    }
}

import QtQuick
import QtQuick.Layouts
import Velmora.Theme
import Velmora.PreviewSupport

// The sample records the previews are built on, as they are in the preview
// store: the conversations and the seven messages of the tool-call
// conversation in the order of their times.
Rectangle {
    implicitWidth: 900
    implicitHeight: column.implicitHeight + 48
    color: Theme.windowBackground

    readonly property var conversations: Preview.sampleRecords.filter(r => r.kind === "conversation")
    readonly property var messages: Preview.sampleRecords.filter(r => r.kind === "message")

    component Cell: Text {
        property real share: 1
        Layout.preferredWidth: share
        Layout.fillWidth: true
        font: Theme.footnote
        color: Theme.textPrimary
        elide: Text.ElideRight
        textFormat: Text.PlainText
    }

    ColumnLayout {
        id: column
        x: 24
        y: 24
        width: parent.width - 48
        spacing: 16

        Text { text: "Conversations"; font: Theme.headline; color: Theme.textPrimary }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: conversationRows.implicitHeight + 16
            radius: 8
            color: Theme.primaryBackground
            border.width: 1
            border.color: Theme.controlBorderColor
            ColumnLayout {
                id: conversationRows
                x: 12
                y: 8
                width: parent.width - 24
                spacing: 6
                Repeater {
                    model: conversations
                    RowLayout {
                        required property var modelData
                        spacing: 12
                        Cell { share: 2; text: modelData.name; font: Theme.monoFont(Theme.footnote.pixelSize) }
                        Cell { share: 2; text: modelData.title.length > 0 ? modelData.title : "(no title)"; color: modelData.title.length > 0 ? Theme.textPrimary : Theme.textTertiary }
                        Cell { share: 3; text: modelData.id; color: Theme.textSecondary; font: Theme.monoFont(Theme.footnote.pixelSize) }
                    }
                }
            }
        }

        Text { text: "Tool Call Mockup: messages"; font: Theme.headline; color: Theme.textPrimary }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: messageRows.implicitHeight + 16
            radius: 8
            color: Theme.primaryBackground
            border.width: 1
            border.color: Theme.controlBorderColor
            ColumnLayout {
                id: messageRows
                x: 12
                y: 8
                width: parent.width - 24
                spacing: 6
                RowLayout {
                    spacing: 12
                    Repeater {
                        model: [["#", 0.4], ["Role", 1], ["Content or tool status", 3], ["Model", 1], ["Tool call", 3], ["Thread", 1], ["Time", 1]]
                        Cell { required property var modelData; share: modelData[1]; text: modelData[0]; font: Theme.font(Theme.footnote.pixelSize, Font.DemiBold); color: Theme.textSecondary }
                    }
                }
                Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.separator }
                Repeater {
                    model: messages
                    RowLayout {
                        required property var modelData
                        required property int index
                        spacing: 12
                        Cell { share: 0.4; text: String(index + 1); color: Theme.textTertiary }
                        Cell { share: 1; text: modelData.role }
                        Cell { share: 3; text: modelData.content }
                        Cell { share: 1; text: modelData.model; color: Theme.textSecondary }
                        Cell { share: 3; text: modelData.call; font: Theme.monoFont(Theme.footnote.pixelSize) }
                        Cell { share: 1; text: modelData.thread; color: Theme.textSecondary }
                        Cell { share: 1; text: modelData.time; color: Theme.textSecondary }
                    }
                }
            }
        }
    }
}

import QtQuick
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Components
import Velmora.MessageRendering
import Velmora.ChatScreen

// One reply: the model's icon and name (unless the row continues the one
// above), the reply rendered (Markdown or as written), the sources it cites,
// its tool steps, and the loading dot while it streams or the action bar
// once it is done. A reply that was cut short says so under its text.
Item {
    id: root

    // The reply's text: the list's rows give it as contentSource, which the
    // Markdown view follows without copying it through QML; content is for
    // a view shown on its own.
    property string content
    property MessageTextSource contentSource: null
    property var reasoningContent
    property string model
    property string modelName
    property bool hideHeader: false
    property bool showReply: false
    property bool loading: false
    property bool showActionBar: false
    property var quotes: []
    property var toolSteps: []
    // Why the reply ends early (stopped, failed, cut off); empty when whole.
    property string cutNote
    property bool renderMarkdown: true
    property int fontSize: 14
    // Set once the row has shown the reply streaming.
    property bool streamed: false
    onLoadingChanged: if (loading) streamed = true
    // The width the reply's text is laid out at.
    property real containerWidth: width - 32 - 20
    // The column's, once the layout has given it one; a view made with its
    // row has it only at the layout's next pass, and its text would be laid
    // out first at the least width, every word on a line of its own.
    readonly property real replyWidth: Math.max(40, column.width > 0 ? column.width : containerWidth)

    signal speechRequested()
    signal copyRequested()
    signal shareRequested()
    signal deleteRequested()

    implicitHeight: row.implicitHeight

    RowLayout {
        id: row
        width: root.width - 20
        spacing: 12

        Item {
            Layout.alignment: Qt.AlignTop
            Layout.preferredWidth: 20
            Layout.preferredHeight: root.hideHeader ? 1 : 20
            ModelIconView {
                objectName: "modelIcon"
                visible: !root.hideHeader
                anchors.fill: parent
                model: root.model.length > 0 ? root.model : "no"
            }
        }

        // Takes the row's width whatever it holds: a reply still waiting for
        // its first token (a name and the dot) starts where its text will.
        ColumnLayout {
            id: column
            Layout.fillWidth: true
            Layout.maximumWidth: Infinity
            Layout.alignment: Qt.AlignTop
            spacing: 12

            Text {
                objectName: "modelName"
                visible: !root.hideHeader && root.model.length > 0
                Layout.fillWidth: true
                Layout.preferredHeight: 16
                elide: Text.ElideRight
                text: root.modelName
                textFormat: Text.PlainText
                font: Theme.callout
                color: Theme.textSecondary
                verticalAlignment: Text.AlignVCenter
            }

            // The reply keeps the height of its text: the layout gives it width only.
            Item {
                visible: root.showReply
                Layout.fillWidth: true
                implicitHeight: reply.item ? reply.item.implicitHeight : 0
                Loader {
                    id: reply
                    objectName: "reply"
                    width: parent.width
                    active: root.showReply
                    sourceComponent: root.renderMarkdown ? markdown : plain
                }
            }

            // Most replies end whole: the note is made for one cut short.
            Loader {
                objectName: "cutNote"
                visible: active
                active: root.cutNote.length > 0
                sourceComponent: Row {
                    spacing: 6
                    SymbolImage {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "scissors"
                        size: 12
                        color: Theme.textTertiary
                    }
                    Text {
                        objectName: "cutNoteText"
                        anchors.verticalCenter: parent.verticalCenter
                        text: root.cutNote
                        textFormat: Text.PlainText
                        font: Theme.caption
                        color: Theme.textTertiary
                    }
                }
            }

            // A row makes the parts it shows: most replies cite nothing, and
            // only the newest one streams.
            Loader {
                objectName: "sources"
                visible: active
                active: root.quotes.length > 0
                Layout.fillWidth: true
                sourceComponent: MessageQuoteView { quotes: root.quotes }
            }

            Repeater {
                model: root.toolSteps
                delegate: ToolMessageStepView {
                    required property var modelData
                    Layout.fillWidth: true
                    step: modelData
                }
            }

            Loader {
                objectName: "loadingDot"
                visible: active
                active: root.loading
                Layout.preferredWidth: 12
                Layout.preferredHeight: 12
                sourceComponent: AnimatableCircle { color: Theme.accentColor }
            }

            // A reply that has just streamed gets its bar over the next
            // frames: its last refresh and saving fill the frame it ends in.
            Loader {
                objectName: "actionBar"
                visible: active
                active: root.showActionBar && !root.loading
                asynchronous: root.streamed
                Layout.leftMargin: -8
                sourceComponent: AssistantMessageActionBar {
                    onSpeech: root.speechRequested()
                    onCopy: root.copyRequested()
                    onShare: root.shareRequested()
                    onRemove: root.deleteRequested()
                }
            }
        }
    }

    Component {
        id: markdown
        // The size before the text: the text renders as it is set.
        MessageMarkdownView {
            fontSize: root.fontSize
            source: root.contentSource
            content: root.contentSource ? "" : root.content
            reasoningContent: root.reasoningContent !== undefined && root.reasoningContent !== null
                              ? root.reasoningContent : ""
            containerWidth: root.replyWidth
        }
    }
    Component {
        id: plain
        MessageNonMarkdownView {
            content: root.contentSource ? root.contentSource.text : root.content
            reasoningContent: root.reasoningContent
            fontSize: root.fontSize
            containerWidth: root.replyWidth
        }
    }
}

import QtQuick
import Velmora.Theme
import Velmora.MessageRendering

// One message rendered from its Markdown: the model's reasoning (when there
// is any) above the message's blocks, each drawn by the delegate of its kind.
// Bind `content` to the stored message's text, or give the model's `source`
// of it (a streaming reply then never passes through QML strings): a
// streaming reply re-renders at most every 0.2 s, and only its last block
// changes.
Item {
    id: root

    property string content
    property MessageTextSource source: null
    property string reasoningContent
    property int fontSize: 14
    // The width the text is laid out at.
    property real containerWidth: width

    readonly property MessageBlockModel blocks: blockModel
    // Turns true with the first text and stays so.
    property bool hasContent: false
    // Formulas still being converted (they show as code meanwhile).
    readonly property bool pendingContent: blockModel.formulasPending

    implicitWidth: containerWidth
    implicitHeight: column.implicitHeight

    Component.onCompleted: if (blockModel.hasText) hasContent = true

    // The text renders as soon as it arrives: QML sets these in the order
    // written, so the size and appearance come first (a text rendered before
    // them would render again, and be kept under the wrong appearance).
    MessageBlockModel {
        id: blockModel
        fontSize: root.fontSize
        darkMode: Theme.dark
        source: root.source
        onHasTextChanged: if (hasText) root.hasContent = true
    }

    // Without a source, the text is content.
    Binding {
        target: blockModel
        property: "markdown"
        value: root.content
        when: !root.source
        restoreMode: Binding.RestoreNone
    }

    Column {
        id: column
        width: root.containerWidth
        spacing: root.fontSize + 4

        // Few replies reason: the view (a text document) is made for those.
        Loader {
            objectName: "reasoning"
            width: column.width
            visible: active
            active: root.reasoningContent.length > 0
            sourceComponent: ReasoningView {
                text: root.reasoningContent
                fontSize: root.fontSize
            }
        }

        // Views only for the blocks near the screen: a long reply holds
        // thousands of them. One delegate per kind, in the order of
        // MessageBlockModel.Kind.
        BlockColumn {
            id: blockColumn
            objectName: "blockColumn"
            width: column.width
            spacing: column.spacing
            model: root.hasContent ? blockModel : null

            // The blocks a streaming reply adds are made over the next
            // frames (a frame already holds the refresh that adds them); a
            // message shown whole has its blocks at once.
            Component {
                id: textBlock
                Loader {
                    id: textLoader
                    required property int index
                    width: column.width
                    asynchronous: blockModel.streaming
                    // The loader takes the implicit width of what it holds:
                    // read from a TextEdit, that lays the text out twice
                    // more at each change. The item between has none.
                    sourceComponent: Item {
                        implicitHeight: textView.implicitHeight
                        AttributedTextView {
                            id: textView
                            width: parent.width
                            blocks: blockModel
                            block: textLoader.index
                        }
                    }
                }
            }
            Component {
                id: codeBlock
                Loader {
                    id: codeLoader
                    required property int index
                    required property string language
                    required property real indent
                    width: column.width
                    asynchronous: blockModel.streaming
                    sourceComponent: AttributedCodeView {
                        blocks: blockModel
                        block: codeLoader.index
                        language: codeLoader.language
                        leadingIndent: codeLoader.indent
                        fontSize: root.fontSize
                    }
                }
            }
            Component {
                id: tableBlock
                Item {
                    id: tableItem
                    required property int index
                    required property real indent
                    width: column.width
                    implicitHeight: table.implicitHeight
                    AttributedTextView {
                        id: table
                        x: tableItem.indent
                        width: Math.max(0, column.width - tableItem.indent)
                        blocks: blockModel
                        block: tableItem.index
                    }
                }
            }
            Component {
                id: formulaBlock
                // The column gives it its formula and size.
                FormulaBlockView {
                    width: column.width
                }
            }
            Component {
                id: quoteBlock
                Loader {
                    id: quoteLoader
                    required property int index
                    width: column.width
                    asynchronous: blockModel.streaming
                    sourceComponent: QuoteBlockView { blocks: blockModel; block: quoteLoader.index }
                }
            }
        }
    }
}

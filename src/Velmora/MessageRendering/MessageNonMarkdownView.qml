import QtQuick
import Velmora.Theme
import Velmora.MessageRendering

// A message shown as written (the "renderMarkdown" setting off): its
// reasoning, when present, then its text, both plain.
Item {
    id: root

    property string content
    // Absent (undefined) when the message has none; an empty text still shows its bar.
    property var reasoningContent
    property int fontSize: 14
    property real containerWidth: width

    implicitWidth: containerWidth
    implicitHeight: column.implicitHeight

    Column {
        id: column
        width: root.containerWidth
        spacing: 10

        Loader {
            width: column.width
            visible: active
            active: root.reasoningContent !== undefined && root.reasoningContent !== null
            sourceComponent: ReasoningView {
                text: root.reasoningContent
                fontSize: root.fontSize
                secondary: false
                barWidth: 4
            }
        }

        AttributedTextView {
            objectName: "plainText"
            width: column.width
            styledText: MessageText.plain(root.content, root.fontSize)
        }
    }
}

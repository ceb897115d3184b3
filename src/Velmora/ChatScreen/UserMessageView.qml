import QtQuick
import QtQuick.Controls
import QtQuick.Shapes
import Velmora.Theme
import Velmora.Components

// A message the user wrote: its images (260 high, rounded), then its text in
// a bubble (at most ten lines, four points between them, selectable), right-
// aligned, with a delete button that shows while the pointer is over the row.
Item {
    id: root

    property string content
    // More text follows content (which is then only its beginning): the
    // bubble ends in "…" however many lines content has.
    property bool contentCut: false
    // Image file URLs in order; an empty entry is an image that cannot be shown.
    property var imageURLs: []
    property bool deletable: true
    property int fontSize: 14
    // The keyboard is on this message: its delete button shows.
    property bool keyboardOn: false

    signal deleteRequested()

    readonly property bool hovered: hover.hovered
    readonly property bool hasImages: imageURLs && imageURLs.length > 0

    implicitHeight: Math.max(stack.implicitHeight, deletable ? 30 : 0)

    HoverHandler { id: hover }

    Row {
        id: row
        anchors.right: parent.right
        spacing: 8
        layoutDirection: Qt.LeftToRight

        Item {
            id: deleteButton
            objectName: "userDeleteButton"
            visible: root.deletable
            width: 30
            height: 30
            anchors.bottom: stack.bottom
            opacity: root.hovered || root.keyboardOn || activeFocus ? 1 : 0
            activeFocusOnTab: true
            readonly property real focusRingRadius: width / 2
            Behavior on opacity { NumberAnimation { duration: 300; easing.type: Easing.InOutQuad } }
            SymbolImage {
                anchors.centerIn: parent
                name: "trash"
                size: 16
                color: Theme.accentColor
            }
            TapHandler {
                enabled: root.deletable
                onTapped: root.deleteRequested()
            }
            Accessible.role: Accessible.Button
            Accessible.name: qsTr("Delete message")
            Accessible.onPressAction: if (root.deletable) root.deleteRequested()
        }

        Column {
            id: stack
            spacing: 8

            Repeater {
                model: root.hasImages ? root.imageURLs : []
                delegate: Item {
                    id: cell
                    required property string modelData
                    anchors.right: parent ? parent.right : undefined
                    // 260 high, as wide as the picture's aspect wants (within the row).
                    width: image.status === RoundedImage.Ready
                           ? Math.min(Math.round(260 * image.aspectRatio), Math.max(260, root.width - 170))
                           : 260
                    height: 260

                    RoundedImage {
                        id: image
                        objectName: "userImage"
                        anchors.fill: parent
                        source: cell.modelData
                        sourceSize: Qt.size(0, 260)
                        fillMode: RoundedImage.Fit
                        radius: 8
                    }
                    BusyIndicator {
                        anchors.centerIn: parent
                        width: 20
                        height: 20
                        running: image.status === RoundedImage.Loading
                        visible: running
                    }
                    Rectangle {
                        objectName: "imagePlaceholder"
                        anchors.fill: parent
                        radius: 8
                        color: Theme.tertiaryBGColor
                        visible: cell.modelData.length === 0 || image.status === RoundedImage.Error
                        SymbolImage {
                            anchors.centerIn: parent
                            name: "photo"
                            size: 28
                            color: Theme.textSecondary
                        }
                    }
                }
            }

            Item {
                id: bubble
                objectName: "userBubble"
                visible: root.content.length > 0
                anchors.right: parent.right
                readonly property real maxTextWidth: Math.max(80, root.width - 128 - 30 - 8 - 24)
                readonly property real verticalPadding: root.hasImages || root.content.indexOf("\n") >= 0 ? 10 : 6
                // Four points between the lines: a fixed line height puts them above each line.
                readonly property real lineGap: 4
                readonly property real lineHeight: Math.ceil(lineMetrics.lineSpacing) + lineGap
                width: messageText.width + 24
                // Not above the first line: the padding is the same above and below the text.
                height: messageText.contentHeight - lineGap + 2 * verticalPadding

                FontMetrics { id: lineMetrics; font: messageText.font }

                // Purple at 10 % over white at 10 %, rounded on three corners;
                // the bottom-trailing corner is square.
                Shape {
                    anchors.fill: parent
                    ShapePath {
                        strokeWidth: -1
                        fillColor: Qt.rgba(0.737, 0.474, 0.737, 0.19)
                        startX: 16; startY: 0
                        PathLine { x: bubble.width - 16; y: 0 }
                        PathArc { x: bubble.width; y: 16; radiusX: 16; radiusY: 16 }
                        PathLine { x: bubble.width; y: bubble.height }
                        PathLine { x: 16; y: bubble.height }
                        PathArc { x: 0; y: bubble.height - 16; radiusX: 16; radiusY: 16 }
                        PathLine { x: 0; y: 16 }
                        PathArc { x: 16; y: 0; radiusX: 16; radiusY: 16 }
                    }
                }

                // The natural width of the text and whether ten lines cut it.
                Text {
                    id: measure
                    visible: false
                    width: bubble.maxTextWidth
                    text: root.content
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    maximumLineCount: 10
                    elide: Text.ElideRight
                    font: messageText.font
                    lineHeightMode: Text.FixedHeight
                    lineHeight: bubble.lineHeight
                }
                // More than ten lines: the text up to the end of the tenth, and "…".
                Loader {
                    id: cut
                    active: measure.truncated || root.contentCut
                    sourceComponent: TextEdit {
                        id: cutText
                        visible: false
                        width: bubble.maxTextWidth
                        text: root.content
                        textFormat: TextEdit.PlainText
                        wrapMode: TextEdit.Wrap
                        font: messageText.font
                        FixedLineHeight { document: cutText.textDocument; lineHeight: bubble.lineHeight }
                        // Asked again once the text is laid out: before that every point is at its start.
                        readonly property string shown: {
                            void contentHeight
                            // All of a cut beginning that fits in ten lines, else up to the tenth.
                            let end = measure.truncated ? Math.max(0, positionAt(width, bubble.lineHeight * 9.5) - 1)
                                                        : root.content.length
                            // Never between the two halves of an emoji (or another character outside the BMP).
                            const unit = root.content.charCodeAt(end - 1)
                            if (unit >= 0xD800 && unit <= 0xDBFF)
                                --end
                            return root.content.substring(0, end).replace(/\s+$/, "") + "\u2026"
                        }
                    }
                }

                TextEdit {
                    id: messageText
                    objectName: "userText"
                    // Read whole, also where the bubble cuts it.
                    Accessible.role: Accessible.StaticText
                    Accessible.name: root.content
                    x: 12
                    y: bubble.verticalPadding - bubble.lineGap
                    width: Math.min(Math.ceil(measure.implicitWidth), bubble.maxTextWidth)
                    text: cut.item ? cut.item.shown : root.content
                    textFormat: TextEdit.PlainText
                    wrapMode: TextEdit.Wrap
                    readOnly: true
                    selectByMouse: true
                    selectionColor: Theme.selection
                    selectedTextColor: Theme.textPrimary
                    color: Theme.textPrimary
                    font.family: Theme.fontFamily
                    font.pixelSize: root.fontSize
                    // Four points between the lines.
                    FixedLineHeight { document: messageText.textDocument; lineHeight: bubble.lineHeight }
                }
            }
        }
    }
}

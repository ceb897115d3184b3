import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Velmora.Theme
import Velmora.Components
import Velmora.MessageRendering

// One code block: a header with its language and a copy button over the code,
// which does not wrap but scrolls sideways, in a softly tinted rounded box.
// The box starts at the block's list indent.
Item {
    id: root

    // The highlighted code (a StyledText, or a block of a MessageBlockModel,
    // as AttributedTextView takes it); the copy button copies its text.
    property var styledText
    property MessageBlockModel blocks: null
    property int block: -1
    property string language
    property real leadingIndent: 0
    property int fontSize: 14

    implicitWidth: box.x + codeEdit.contentWidth + 20
    implicitHeight: box.height

    Rectangle {
        id: box
        objectName: "codeBox"
        x: root.leadingIndent
        width: Math.max(0, root.width - root.leadingIndent)
        height: 40 + scroller.height + (scrollBar.item ? scrollBar.item.height + 4 : 0) + 10
        radius: 10
        color: Qt.rgba(Theme.textSecondary.r, Theme.textSecondary.g, Theme.textSecondary.b, 0.1)

        Item {
            id: header
            width: parent.width
            height: 30
            y: 4

            Text {
                objectName: "codeLanguage"
                anchors.left: parent.left
                anchors.leftMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                text: root.language
                textFormat: Text.PlainText
                font.family: Theme.monoFontFamily
                font.pixelSize: Math.max(8, root.fontSize - 2)
                font.weight: Font.DemiBold
                color: Theme.textSecondary
            }

            AnimatedSymbolButton {
                objectName: "copyButton"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: 40
                height: 40
                symbol: "doc.on.clipboard"
                // The footnote style, as the symbols beside text use it.
                symbolSize: Math.round(Theme.footnote.pixelSize * 1.2)
                accessibilityLabel: qsTr("Copy code")
                onClicked: MessageText.copy(codeBinder.plainText())
            }
        }

        HorizontalScrollArea {
            id: scroller
            objectName: "codeScroller"
            x: 10
            y: 40
            width: parent.width - 20
            height: codeEdit.implicitHeight
            contentWidth: codeEdit.contentWidth

            TextEdit {
                id: codeEdit
                objectName: "codeText"
                x: -scroller.contentX
                // Any change of the text's width lays out the whole block
                // again, and its own width (that of its longest line) grows
                // at nearly every refresh of a streaming block: the width
                // grows in large steps instead, and always covers the text,
                // so that it can be selected wherever it is scrolled. It does
                // not follow the strip's width either (made, then resized).
                width: Math.ceil(Math.max(1, contentWidth) / 2048) * 2048
                readOnly: true
                selectByMouse: true
                textFormat: TextEdit.RichText
                wrapMode: TextEdit.NoWrap
                color: Theme.textPrimary
                selectionColor: Theme.selection
                selectedTextColor: Theme.textPrimary

                StyledTextBinder {
                    id: codeBinder
                    document: codeEdit.textDocument
                    blocks: root.blocks
                    block: root.block
                    text: root.styledText
                    textColor: Theme.textPrimary
                    labelColor: Theme.textPrimary
                    linkColor: Theme.link
                    secondaryColor: Theme.textSecondary
                    dark: Theme.dark
                    devicePixelRatio: Screen.devicePixelRatio
                    fontFamily: Theme.fontFamily
                    monoFontFamily: Theme.monoFontFamily
                }
            }
        }

        // Most code fits its block: the bar is made only for code wider than
        // it. A view is made before its loader gives it its width: code
        // measured against no width yet would make a bar to drop at once.
        Loader {
            id: scrollBar
            objectName: "codeScrollBar"
            x: 10
            y: scroller.y + scroller.height + 2
            width: scroller.width
            active: scroller.width > 0 && scroller.contentWidth > scroller.width
            sourceComponent: ScrollBar {
                orientation: Qt.Horizontal
                size: scroller.width / Math.max(1, scroller.contentWidth)
                position: scroller.contentX / Math.max(1, scroller.contentWidth)
                onPositionChanged: if (pressed) scroller.contentX = position * scroller.contentWidth
            }
        }
    }
}

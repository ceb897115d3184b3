import QtQuick
import Velmora.Theme
import Velmora.Components

// A growing text (a log, a running transcript) in an area at most `maxLines`
// lines high: the newest lines stay at the bottom edge and the oldest are cut
// off at the top, as if the area scrolled by itself. The user cannot scroll
// it. The line height is measured once from a hidden one-line sample; until
// then only the sample takes room. Fewer than one line counts as one.
Item {
    id: root

    property string text
    property int maxLines: 3
    property font font: Theme.body
    property color textColor: Theme.textPrimary
    property real lineSpacing: 0
    // Seconds, as the design gives it.
    property real animationDuration: 0.3
    // True: always as high as maxLines lines; false: as high as the text, up to that.
    property bool reserveSpace: false
    // True: every line feed shows as a blank.
    property bool removeLineBreak: false

    // The measured height of one line; -1 until measured.
    readonly property real lineHeight: measured
    readonly property real areaHeight: measured > 0 ? KitGeometry.scrollingTextHeight(maxLines, measured, lineSpacing) : 0
    readonly property string shownText: KitGeometry.scrollingTextShown(text, removeLineBreak)

    property real measured: -1

    implicitWidth: 240
    implicitHeight: Math.max(sample.height, area.visible ? area.height : 0)

    Text {
        id: sample
        text: "哈A"
        font: root.font
        opacity: 0
        onHeightChanged: if (root.measured < 0 && height > 0) root.measured = height
        Component.onCompleted: if (root.measured < 0 && height > 0) root.measured = height
    }

    Item {
        id: area
        objectName: "scrollingArea"
        visible: root.measured > 0
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: root.reserveSpace ? root.areaHeight : Math.min(root.areaHeight, current.implicitHeight - root.lineSpacing)
        clip: true

        Behavior on height {
            NumberAnimation { duration: root.animationDuration * 1000; easing.type: Easing.InOutQuad }
        }

        // The text before the last change, fading out while the new one fades in.
        Text {
            textFormat: Text.PlainText
            id: previous
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.bottomMargin: -root.lineSpacing
            font: root.font
            color: root.textColor
            wrapMode: Text.Wrap
            lineHeightMode: Text.FixedHeight
            lineHeight: root.measured + root.lineSpacing
            opacity: 0
        }
        // Every line exactly the measured height plus the spacing; the spacing
        // after the last line lies below the area.
        TextEdit {
            id: current
            objectName: "scrollingText"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.bottomMargin: -root.lineSpacing
            text: root.shownText
            font: root.font
            color: root.textColor
            wrapMode: TextEdit.Wrap
            readOnly: true
            selectByMouse: true
            selectionColor: Theme.selection
            textFormat: TextEdit.PlainText

            FixedLineHeight {
                document: current.textDocument
                lineHeight: root.measured + root.lineSpacing
            }
        }
    }

    ParallelAnimation {
        id: swap
        NumberAnimation { target: previous; property: "opacity"; from: 1; to: 0; duration: root.animationDuration * 1000; easing.type: Easing.InOutQuad }
        NumberAnimation { target: current; property: "opacity"; from: 0; to: 1; duration: root.animationDuration * 1000; easing.type: Easing.InOutQuad }
    }
    property string lastText: text
    onTextChanged: {
        previous.text = KitGeometry.scrollingTextShown(lastText, removeLineBreak)
        lastText = text
        if (area.visible && root.animationDuration > 0)
            swap.restart()
    }
}

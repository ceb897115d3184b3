import QtQuick
import QtQuick.Window

// Three rows of labels sliding left: a tenth of a second after the rows come
// into view the first and third move on by 140 points and the second starts
// from 0, and then all three slide at 28 points a second (the pace of 140
// points in 5 seconds), each looping over its own measured width. One timer
// moves them a whole point at a time, so the text stays sharp and the page
// draws only when a row moves; it runs only while the rows are in view.
Item {
    id: root

    property var textsOfFirstRow: []
    property var textsOfSecondRow: []
    property var textsOfThirdRow: []
    readonly property real stringPadding: 10
    // The rows have moved off their start.
    property bool animated: false
    // Points slid since the start.
    property int travelled: 0
    readonly property int startShift: 100 + 4 * stringPadding
    readonly property bool inView: visible && Window.window !== null
                                   && Window.window.visibility !== Window.Hidden
                                   && Window.window.visibility !== Window.Minimized
    // The timer's step, one point at the pace above.
    readonly property int stepInterval: Math.round(5000 / startShift)

    implicitWidth: column.implicitWidth
    implicitHeight: column.implicitHeight

    Column {
        id: column
        spacing: 8
        MarqueeRow {
            objectName: "marqueeRow1"
            texts: root.textsOfFirstRow
            stringPadding: root.stringPadding
            offset: root.animated ? root.startShift + root.travelled : 0
        }
        MarqueeRow {
            objectName: "marqueeRow2"
            texts: root.textsOfSecondRow
            stringPadding: root.stringPadding
            offset: root.travelled
        }
        MarqueeRow {
            objectName: "marqueeRow3"
            texts: root.textsOfThirdRow
            stringPadding: root.stringPadding
            offset: root.animated ? root.startShift + root.travelled : 0
        }
    }

    Timer {
        objectName: "marqueeTimer"
        interval: root.animated ? root.stepInterval : 100
        repeat: true
        running: root.inView
        onTriggered: {
            if (!root.animated)
                root.animated = true
            else
                root.travelled += 1
        }
    }
}

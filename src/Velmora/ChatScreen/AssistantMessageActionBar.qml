import QtQuick
import Velmora.Theme
import Velmora.Components

// The actions under a finished reply: read aloud, copy, share, delete.
Row {
    id: root

    signal speech()
    signal copy()
    signal share()
    signal remove()

    spacing: 0

    // Written out rather than repeated from a list: every finished reply
    // makes this bar, and a Repeater over a script array costs more per row.
    component Action: AnimatedSymbolButton {
        width: 30
        height: 30
        symbolSize: 13
        color: Theme.textSecondary
        // In the Tab order; a click leaves the focus where it is.
        focusPolicy: Qt.TabFocus
        readonly property real focusRingRadius: 6
    }

    Action {
        objectName: "action0"
        symbol: "speaker.wave.2"
        symbolSize: 15
        accessibilityLabel: "Reading message"
        onClicked: root.speech()
    }
    Action {
        objectName: "action1"
        symbol: "doc.on.doc"
        accessibilityLabel: "Copy message"
        onClicked: root.copy()
    }
    Action {
        objectName: "action2"
        symbol: "square.and.arrow.up"
        accessibilityLabel: "Share message"
        onClicked: root.share()
    }
    Action {
        objectName: "action3"
        symbol: "trash"
        accessibilityLabel: "Delete message"
        onClicked: root.remove()
    }
}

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

    Repeater {
        model: [
            { symbol: "speaker.wave.2", label: "Reading message", size: 15 },
            { symbol: "doc.on.doc", label: "Copy message", size: 13 },
            { symbol: "square.and.arrow.up", label: "Share message", size: 13 },
            { symbol: "trash", label: "Delete message", size: 13 }
        ]
        delegate: AnimatedSymbolButton {
            required property var modelData
            required property int index
            objectName: "action" + index
            width: 30
            height: 30
            symbol: modelData.symbol
            symbolSize: modelData.size
            color: Theme.textSecondary
            accessibilityLabel: modelData.label
            onClicked: {
                switch (index) {
                case 0: root.speech(); break
                case 1: root.copy(); break
                case 2: root.share(); break
                case 3: root.remove(); break
                }
            }
        }
    }
}

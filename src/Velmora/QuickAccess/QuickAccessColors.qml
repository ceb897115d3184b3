pragma Singleton
import QtQuick
import Velmora.Theme

// The colours of the four kinds of grammar issue, in light and dark.
QtObject {
    readonly property color grammar: Theme.destructive
    readonly property color spelling: Theme.dark ? "#ff9f43" : "#d9620b"
    readonly property color punctuation: Theme.dark ? "#5aa9ff" : "#1f6fd1"
    readonly property color style: Theme.dark ? "#c08cf0" : "#8e44c9"

    function issueColor(type: string): color {
        switch (type) {
        case "spelling": return spelling
        case "punctuation": return punctuation
        case "style": return style
        default: return grammar
        }
    }
}

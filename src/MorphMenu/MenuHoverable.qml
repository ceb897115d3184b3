import QtQuick
import MorphMenu

// A menu row's hover highlight: a rounded fill of the text colour at 10 %
// while the pointer is over the row.
Rectangle {
    id: root

    readonly property bool hovered: hover.hovered

    radius: 4
    color: hovered ? Qt.rgba(MorphMenuStyle.text.r, MorphMenuStyle.text.g, MorphMenuStyle.text.b, 0.1) : "transparent"

    HoverHandler { id: hover }
}

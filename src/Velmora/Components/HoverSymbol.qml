import QtQuick
import Velmora.Theme
import Velmora.Components

// A symbol that grows and turns from textTertiary to textSecondary while the
// pointer is over it; `focused` keeps the stronger colour without the pointer.
ScaleUpSymbol {
    id: root

    property bool focused: false
    readonly property bool hovering: hover.hovered

    active: hovering
    color: focused || hovering ? Theme.textSecondary : Theme.textTertiary

    HoverHandler { id: hover }
}

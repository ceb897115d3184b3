import QtQuick
import Velmora.Theme

// The ring around the item that has the keyboard focus, in the accent colour,
// over everything else in its window. KeyboardFocus places it (and gives its
// radius) while the keyboard drives the window.
Rectangle {
    objectName: "focusRing"
    color: "transparent"
    border.width: 2
    border.color: Theme.accentColor
    antialiasing: true
}

import QtQuick
import QtQuick.Controls
import Velmora.Theme

// The line between groups of a kit menu, in the theme's separator colour
// (the controls' own line takes the light palette in dark mode too). It asks
// for no width of its own: the menu is as wide as its rows.
MenuSeparator {
    id: line

    padding: 0
    leftPadding: 6
    rightPadding: 6
    topPadding: 4
    bottomPadding: 4
    contentItem: Rectangle {
        implicitWidth: 0
        implicitHeight: 1
        color: Theme.separator
    }
}

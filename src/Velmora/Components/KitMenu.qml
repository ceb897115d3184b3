import QtQuick
import QtQuick.Controls
import Velmora.Theme
import Velmora.Components

// A context or drop-down menu in the kit's look: KitMenuItem rows (a
// destructive action in red, checkmarks and chevrons as symbols), thin
// separators, a rounded panel. Submenus added with addMenu() or declared as
// KitMenu children take the same look.
Menu {
    id: menu

    // As a submenu, its row in the parent menu: the checkmark (it holds the
    // choice), a leading symbol, and what assistive technologies read.
    property bool marked: false
    property string symbol
    property string accessibleName

    padding: 4
    overlap: 4
    // The controls' menu keeps the width of its background whatever its rows
    // need, which cut titles and key sequences short: take the widest row's
    // (rows added later count too), up to a width that still fits beside a window.
    contentWidth: {
        let widest = 0
        for (let i = 0; i < count; ++i) {
            const row = itemAt(i)
            if (row)
                widest = Math.max(widest, row.implicitWidth)
        }
        return Math.min(widest, 480)
    }
    background: Rectangle {
        implicitWidth: 180
        radius: 8
        color: Theme.primaryBackground
        border.width: 1
        border.color: Theme.controlBorderColor
    }
    delegate: KitMenuItem {}
}

import QtQuick
import QtQuick.Controls
import Velmora.Theme
import Velmora.Playgrounds

// The ten cards of the scroll-position playgrounds, each of a height drawn
// once between 100 and 300 points, and the id of the card at the top of the
// view as the list scrolls.
ListView {
    id: list

    // Heights by id, drawn when the list is made.
    readonly property var itemHeights: {
        const heights = []
        for (let id = 0; id < 10; ++id)
            heights.push(100 + Math.random() * 200)
        return heights
    }
    readonly property int topId: {
        const index = indexAt(width / 2, contentY + topMargin + 1)
        return index >= 0 ? index : (count > 0 && contentY <= originY ? 0 : -1)
    }
    // The list was last moved by the user (a drag, a flick, the wheel).
    property bool movedByUser: false

    clip: true
    spacing: 12
    topMargin: 16
    bottomMargin: 16
    leftMargin: 16
    rightMargin: 16
    boundsBehavior: Flickable.StopAtBounds
    model: 10
    ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
    onMovementStarted: movedByUser = true
    delegate: ItemCard {
        required property int index
        itemId: index
        itemHeight: list.itemHeights[index] ?? 0
        hue: index / 10
        width: ListView.view.width - 32
    }
}

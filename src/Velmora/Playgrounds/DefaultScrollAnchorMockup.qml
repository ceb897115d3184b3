import QtQuick
import QtQuick.Controls
import Velmora.Sheets
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Playgrounds

// A growing list anchored at its bottom: with "sizeChanges" the list keeps
// its bottom in place while its cards grow or are added (the view stays at
// the end), with "alignment" a list shorter than the view sits at its
// bottom. "Add" appends a card, "Grow" makes the last one taller.
Item {
    id: root

    property string anchorRole: "sizeChanges"
    readonly property alias items: items

    implicitWidth: 480
    implicitHeight: 560

    ScrollAnchorItems { id: items }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        MaterialSurface {
            Layout.fillWidth: true
            material: "regular"
            implicitHeight: roles.implicitHeight + 24
            RowLayout {
                id: roles
                anchors.centerIn: parent
                spacing: 10
                Text { text: "Anchor Role"; font: Theme.body; color: Theme.textPrimary }
                Row {
                    objectName: "anchorRolePicker"
                    Repeater {
                        model: ["sizeChanges", "alignment"]
                        DialogButton {
                            required property string modelData
                            text: modelData
                            checkable: true
                            checked: root.anchorRole === modelData
                            prominent: checked
                            onClicked: root.anchorRole = modelData
                        }
                    }
                }
            }
        }

        ListView {
            id: list
            objectName: "anchoredList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: 12
            model: items
            // Alignment: a short list sits at the bottom.
            topMargin: root.anchorRole === "alignment" ? Math.max(16, height - contentHeight - 16) : 16
            bottomMargin: 16
            leftMargin: 16
            rightMargin: 16
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
            delegate: ItemCard {
                // The card's own properties, set from the row (declaring them
                // again here would leave the card's texts on their defaults).
                required property var model
                itemId: model.itemId
                itemHeight: model.itemHeight
                hue: model.hue
                width: ListView.view.width - 32
            }
            // Size changes: the bottom stays where it was.
            property real lastContentHeight: 0
            onContentHeightChanged: {
                if (root.anchorRole === "sizeChanges" && lastContentHeight > 0 && contentHeight > height)
                    positionViewAtEnd()
                lastContentHeight = contentHeight
            }
            Component.onCompleted: positionViewAtEnd()
        }
    }

    Row {
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.topMargin: 16 + 44
        anchors.rightMargin: 16
        spacing: 8
        DialogButton {
            objectName: "addButton"
            text: "Add"
            prominent: true
            icon.source: "image://symbol/plus?color=ffffff"
            onClicked: items.add()
        }
        DialogButton {
            objectName: "growButton"
            text: "Grow"
            prominent: true
            icon.source: "image://symbol/arrow.up.left.and.arrow.down.right?color=ffffff"
            onClicked: items.grow()
        }
    }
}

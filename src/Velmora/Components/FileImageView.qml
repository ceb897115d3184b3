import QtQuick
import QtQuick.Controls
import Velmora.Theme
import Velmora.Components

// A stored image as a tile 256 high with 6-point corners: a progress
// placeholder while its bytes decode, the "photo" symbol when they are no
// image, the image itself after. A click hands over the image's file (none
// before it is written), the image can be dragged out as a file, and its
// context menu saves a copy or deletes it.
Item {
    id: root

    // The file record whose data holds the image, or the bytes themselves.
    property QtObject file: null
    property var imageData
    // The bytes are being read: the tile waits for them (no "photo" meanwhile).
    property bool pending: false
    property int nominalWidth: 1024
    property int nominalHeight: 1024
    readonly property int phase: tile.phase
    readonly property url fileUrl: tile.fileUrl

    signal tapped(url fileUrl)
    signal deleteRequested()

    readonly property real aspect: tile.phase === FileImageItem.Success && tile.imageSize.height > 0
                                   ? tile.imageSize.width / tile.imageSize.height
                                   : (nominalHeight > 0 ? nominalWidth / nominalHeight : 1)
    implicitHeight: 256
    implicitWidth: Math.round(implicitHeight * aspect)

    FileImageItem {
        id: tile
        objectName: "fileImage"
        anchors.fill: parent
        file: root.file
        imageData: root.imageData === undefined ? "" : root.imageData
        pending: root.pending
        radius: 6
        onDeleteRequested: root.deleteRequested()
    }

    Rectangle {
        objectName: "placeholder"
        anchors.fill: parent
        visible: tile.phase !== FileImageItem.Success
        radius: 6
        color: Theme.secondaryBackground

        // Made only while needed: a long list builds many tiles as it scrolls.
        Loader {
            anchors.centerIn: parent
            active: tile.phase === FileImageItem.Loading
            sourceComponent: StrokeProgress {
                strokeWidth: 2
                padding: 0
                Item { implicitWidth: 14; implicitHeight: 14 }
            }
        }
        Loader {
            anchors.centerIn: parent
            active: tile.phase === FileImageItem.Error
            sourceComponent: SymbolImage {
                name: "photo"
                size: 28
                color: Theme.textSecondary
            }
        }
    }

    // In the Tab order; Space and Return press it.
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: qsTr("Image")
    Accessible.onPressAction: root.tapped(tile.imageFileURL())
    TapHandler {
        acceptedButtons: Qt.LeftButton
        onTapped: root.tapped(tile.imageFileURL())
    }
    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: {
            if (!root.menu)
                root.menu = menuComponent.createObject(root)
            root.menu.popup()
        }
    }

    // Dragging out hands over a copy of the file in a private folder.
    property bool dragging: false
    DragHandler {
        id: drag
        target: null
        onActiveChanged: {
            if (active) {
                const url = tile.dragFileURL()
                root.Drag.mimeData = url.toString().length > 0 ? { "text/uri-list": url.toString() } : {}
                root.Drag.imageSource = ""
            }
            root.dragging = active
        }
    }
    Drag.active: dragging
    Drag.dragType: Drag.Automatic
    Drag.supportedActions: Qt.CopyAction

    // The context menu is made when it is first asked for.
    property KitMenu menu: null
    Component {
        id: menuComponent
        KitMenu {
            Action { text: qsTr("Save"); onTriggered: tile.saveImageFile() }
            Action {
                property bool destructive: true
                text: qsTr("Delete")
                onTriggered: tile.deleteImageFile()
            }
        }
    }
}

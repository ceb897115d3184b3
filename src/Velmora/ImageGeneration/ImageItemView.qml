import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Components
import Velmora.ImageGeneration

// A generation whose images are files listed by URL: the model's icon and
// name, the date, the prompt and the images in a wrapping flow. A click
// previews an image; its menu saves, shows or deletes it; a drag hands over a
// private copy. Only files inside the application's images folder are read,
// copied or removed.
Item {
    id: root

    required property ImageGenerationViewModel viewModel
    property int row: -1
    property var urls: []
    property string model
    property string prompt
    property date date: new Date()
    property url previewUrl: ""

    implicitWidth: 640
    implicitHeight: layout.implicitHeight

    RowLayout {
        id: layout
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 20
        anchors.rightMargin: 20
        spacing: 16

        Item {
            Layout.alignment: Qt.AlignTop
            Layout.preferredWidth: 38
            Layout.preferredHeight: 38
            ModelIconView { anchors.fill: parent; anchors.margins: 7; model: root.model }
            Rectangle {
                anchors.fill: parent
                radius: width / 2
                color: "transparent"
                border.width: 1
                border.color: Theme.controlBorderColor
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4
            RowLayout {
                spacing: 8
                Text { textFormat: Text.PlainText; text: ModelBadges.displayName(root.model); font: Theme.body; color: Theme.textPrimary }
                Text {
                    textFormat: Text.PlainText
                    text: root.date.toLocaleDateString(Qt.locale(), Locale.ShortFormat) + "  "
                          + root.date.toLocaleTimeString(Qt.locale(), Locale.ShortFormat)
                    font: Theme.callout
                    color: Theme.textTertiary
                }
            }
            TextEdit {
                Layout.fillWidth: true
                Layout.topMargin: 4
                Layout.bottomMargin: 4
                text: root.prompt
                textFormat: TextEdit.PlainText
                font: Theme.font(Theme.body.pixelSize, Font.Medium)
                color: Theme.textPrimary
                wrapMode: TextEdit.Wrap
                readOnly: true
                selectByMouse: true
                selectionColor: Theme.selection
            }
            Flow {
                Layout.fillWidth: true
                spacing: 8
                Repeater {
                    model: root.urls
                    delegate: Rectangle {
                        id: cell
                        required property string modelData
                        readonly property url shown: root.viewModel.displayUrl(modelData)
                        width: image.status === Image.Ready ? Math.round(256 * image.implicitWidth / Math.max(1, image.implicitHeight)) : 256
                        height: 256
                        radius: 6
                        color: Theme.secondaryBackground
                        clip: true
                        Image {
                            id: image
                            anchors.fill: parent
                            source: cell.shown
                            asynchronous: true
                            sourceSize.height: 256 * Screen.devicePixelRatio
                            fillMode: Image.PreserveAspectFit
                        }
                        StrokeProgress { anchors.centerIn: parent; width: 18; height: 18; visible: image.status === Image.Loading }
                        SymbolImage {
                            anchors.centerIn: parent
                            visible: image.status !== Image.Ready && image.status !== Image.Loading
                            name: "photo"
                            size: 24
                            color: Theme.textTertiary
                        }
                        // In the Tab order; Space and Return press it.
                        activeFocusOnTab: true
                        Accessible.role: Accessible.Button
                        Accessible.name: qsTr("Image")
                        Accessible.onPressAction: root.previewUrl = cell.shown
                        TapHandler {
                            acceptedButtons: Qt.LeftButton
                            onTapped: root.previewUrl = cell.shown
                        }
                        TapHandler {
                            acceptedButtons: Qt.RightButton
                            onTapped: menu.popup()
                        }
                        DragHandler {
                            id: drag
                            target: null
                            onActiveChanged: if (active) {
                                const copy = root.viewModel.dragCopy(cell.modelData)
                                if (copy.toString().length > 0) {
                                    cell.Drag.mimeData = { "text/uri-list": copy.toString() }
                                    cell.Drag.startDrag()
                                }
                            }
                        }
                        Drag.dragType: Drag.Automatic
                        Drag.supportedActions: Qt.CopyAction
                        KitMenu {
                            id: menu
                            Action { text: qsTr("Save"); onTriggered: root.viewModel.saveUrlAs(cell.modelData) }
                            Action { text: qsTr("Show in Folder"); onTriggered: Qt.openUrlExternally(cell.shown.toString().replace(/\/[^/]*$/, "")) }
                            Action {
                                property bool destructive: true
                                text: qsTr("Delete")
                                onTriggered: root.viewModel.deleteUrl(root.row, cell.modelData)
                            }
                        }
                    }
                }
            }
        }
    }

    ImagePreview {
        source: root.previewUrl
        onClosed: root.previewUrl = ""
    }
}

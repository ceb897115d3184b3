import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Components

// One stored image generation: the model's icon, its readable name with the
// date and time, the prompt (selectable), a "More" menu with Delete, and the
// images as tiles that wrap onto rows. A click on a tile opens the image in a
// preview; deleting is reported to the owner, which removes the records.
Item {
    id: root

    // The file records of the generation, in order (or objects holding their
    // bytes as imageData, or {imageData} maps).
    property var imageFiles: []
    property string model
    property string prompt
    property date date: new Date()

    // files: the records to delete; removesAll: no image of the cell is left.
    signal deleteRequested(var files, bool removesAll)

    property url previewUrl: ""

    implicitWidth: 640
    implicitHeight: row.implicitHeight

    RowLayout {
        id: row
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
            Layout.alignment: Qt.AlignTop
            spacing: 6

            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 0
                    RowLayout {
                        spacing: 8
                        Text {
                            text: ModelBadges.displayName(root.model)
                            textFormat: Text.PlainText
                            font: Theme.body
                            color: Theme.textPrimary
                        }
                        Text {
                            textFormat: Text.PlainText
                            Layout.alignment: Qt.AlignBaseline
                            text: root.date.toLocaleDateString(Qt.locale(), Locale.ShortFormat) + "  "
                                  + root.date.toLocaleTimeString(Qt.locale(), Qt.locale().timeFormat(Locale.ShortFormat).replace(/[:.]ss/, ""))
                            font: Theme.footnote
                            color: Theme.textSecondary
                        }
                    }
                    TextEdit {
                        objectName: "prompt"
                        Layout.fillWidth: true
                        Layout.topMargin: 4
                        Layout.bottomMargin: 4
                        text: root.prompt
                        font: Theme.font(Theme.body.pixelSize, Font.DemiBold)
                        color: Theme.textPrimary
                        wrapMode: TextEdit.Wrap
                        readOnly: true
                        selectByMouse: true
                        selectionColor: Theme.selection
                        textFormat: TextEdit.PlainText
                    }
                }
                AbstractButton {
                    objectName: "moreButton"
                    Layout.alignment: Qt.AlignTop
                    implicitWidth: 44
                    implicitHeight: 44
                    Accessible.name: qsTr("More")
                    // The menu is made when it is first asked for: a long history
                    // builds many of these cells while it scrolls.
                    property KitMenu menu: null
                    onClicked: {
                        if (!menu)
                            menu = moreMenu.createObject(this)
                        menu.popup()
                    }
                    contentItem: Item { SymbolImage { anchors.centerIn: parent; name: "ellipsis"; size: 16; color: Theme.textSecondary } }
                    background: Rectangle { radius: 8; color: parent.hovered ? Theme.fillQuaternary : "transparent" }
                    Component {
                        id: moreMenu
                        KitMenu {
                            Action {
                                property bool destructive: true
                                text: qsTr("Delete")
                                onTriggered: root.deleteRequested(root.imageFiles.slice(), true)
                            }
                        }
                    }
                }
            }

            Flow {
                objectName: "tiles"
                Layout.fillWidth: true
                spacing: 8
                Repeater {
                    model: root.imageFiles
                    FileImageView {
                        required property var modelData
                        // A file record, an object holding the bytes as imageData (its
                        // "loaded" false while they are being read), or a map with them.
                        file: modelData instanceof QtObject ? modelData : null
                        imageData: modelData instanceof QtObject ? undefined : modelData.imageData
                        pending: modelData.loaded === false
                        nominalWidth: 1024
                        nominalHeight: 1024
                        onTapped: (fileUrl) => root.previewUrl = fileUrl
                        onDeleteRequested: root.deleteRequested([modelData], root.imageFiles.length === 1)
                    }
                }
            }
        }
    }

    // The preview exists only while an image is shown in it.
    Loader {
        active: root.previewUrl.toString().length > 0
        onLoaded: item.open()
        sourceComponent: ImagePreview {
            objectName: "imagePreview"
            source: root.previewUrl
            onClosed: root.previewUrl = ""
        }
    }
}

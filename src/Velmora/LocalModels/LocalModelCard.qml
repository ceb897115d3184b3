import QtQuick
import QtQuick.Layouts
import Velmora.Theme
import Velmora.LocalModels

// A card of download rows without the downloaded checkmark, or one line of
// text while there are none.
Rectangle {
    id: card

    property LocalModelListModel models
    property string emptyText
    property LocalModelDownloader downloader: null
    property url hub
    property bool lookUpSizes: true

    Layout.fillWidth: true
    implicitHeight: rows.implicitHeight
    radius: 8
    color: Theme.primaryBackground
    border.width: 1
    border.color: Theme.controlBorderColor

    ColumnLayout {
        id: rows
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: 0

        Text {
            objectName: "noModelsText"
            visible: card.models !== null && card.models.count === 0 && card.emptyText.length > 0
            Layout.fillWidth: true
            Layout.margins: 12
            text: card.emptyText
            textFormat: Text.PlainText
            font: Theme.body
            color: Theme.textSecondary
        }
        Repeater {
            model: card.models
            delegate: Item {
                id: entry
                required property int index
                required property string modelId
                required property string modelType
                Layout.fillWidth: true
                implicitHeight: row.implicitHeight + 4
                Rectangle {
                    visible: entry.index > 0
                    x: 12
                    width: parent.width - 12
                    height: 1
                    color: Theme.separator
                }
                LocalModelDownloadView {
                    id: row
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.leftMargin: 12
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    modelId: entry.modelId
                    modelType: entry.modelType
                    downloader: card.downloader
                    hideCheckmark: true
                    hub: card.hub
                    lookUpSize: card.lookUpSizes
                }
            }
        }
    }
}

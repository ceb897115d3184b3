import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Sheets
import Velmora.LocalModels

// One local model as a row: its name, then what the download manager knows
// of it (size, progress) and the buttons that act on it. A downloaded model
// is deleted only after a confirmation; a failed download raises an alert.
Item {
    id: root

    // A repository id ("owner/name"), or a model folder's path.
    property string modelId
    property string modelType: "llm"
    property LocalModelDownloader downloader: null
    property bool hideCheckmark: false
    // The hub asked for sizes; the setting's when empty.
    property url hub
    property bool lookUpSize: true

    readonly property LocalModelDownloadViewModel row: rowModel

    objectName: "modelRow:" + rowModel.name
    implicitWidth: layout.implicitWidth
    implicitHeight: Math.max(32, layout.implicitHeight) + 8

    LocalModelDownloadViewModel {
        id: rowModel
        modelId: root.modelId
        modelType: root.modelType
        hideCheckmark: root.hideCheckmark
        hub: root.hub
        lookUpSize: root.lookUpSize
    }
    Component.onCompleted: {
        if (root.downloader)
            rowModel.downloader = root.downloader
        rowModel.appear()
    }

    RowLayout {
        id: layout
        anchors.fill: parent
        anchors.topMargin: 4
        anchors.bottomMargin: 4
        spacing: 8

        Text {
            objectName: "modelName"
            Layout.fillWidth: true
            text: rowModel.name
            textFormat: Text.PlainText
            font: Theme.subheadline
            color: Theme.textPrimary
            elide: Text.ElideMiddle
        }

        RowLayout {
            objectName: "stateArea:" + rowModel.state
            spacing: 8
            visible: rowModel.state !== "failed"

            SymbolImage {
                objectName: "downloadedCheckmark"
                visible: rowModel.showCheckmark
                name: "checkmark.circle.fill"
                size: 16
                color: Theme.success
                Accessible.role: Accessible.Graphic
                Accessible.name: qsTr("Downloaded")
            }

            Rectangle {
                objectName: "sizeBadge"
                visible: rowModel.modelSize.length > 0
                         && (rowModel.state === "download" || rowModel.state === "downloaded")
                implicitWidth: sizeText.implicitWidth + 16
                implicitHeight: sizeText.implicitHeight + 8
                radius: 4
                color: Qt.alpha("#8e8e93", 0.1)
                Text {
                    id: sizeText
                    anchors.centerIn: parent
                    text: rowModel.modelSize
                    textFormat: Text.PlainText
                    font: Theme.caption
                    color: Theme.textSecondary
                }
            }

            Rectangle {
                id: bar
                objectName: "progressBar"
                readonly property real value: Math.max(0, Math.min(1, rowModel.progress))
                visible: rowModel.state === "waiting" || rowModel.state === "downloading"
                         || rowModel.state === "paused"
                implicitWidth: 80
                implicitHeight: 4
                radius: 2
                color: Theme.fillTertiary
                Accessible.role: Accessible.ProgressBar
                Accessible.name: qsTr("Download progress")
                Rectangle {
                    width: parent.width * bar.value
                    height: parent.height
                    radius: parent.radius
                    color: rowModel.state === "paused" ? Theme.textTertiary : Theme.accentColor
                }
            }

            LocalModelDownloadButtonView {
                visible: rowModel.state === "download"
                modelName: rowModel.name
                onDownload: rowModel.download()
            }
            LocalModelPauseButtonView {
                visible: rowModel.state === "downloading"
                modelName: rowModel.name
                onPause: rowModel.pause()
            }
            LocalModelResumeButtonView {
                visible: rowModel.state === "paused"
                modelName: rowModel.name
                onResume: rowModel.resume()
            }
            LocalModelCancelButtonView {
                visible: rowModel.state === "waiting" || rowModel.state === "downloading"
                         || rowModel.state === "paused"
                modelName: rowModel.name
                onCancel: rowModel.cancel()
            }
            LocalModelDeleteButtonView {
                visible: rowModel.state === "downloaded"
                modelName: rowModel.name
                onRemove: rowModel.requestDelete()
            }
        }
    }

    AlertDialog {
        objectName: "deleteModelAlert"
        title: qsTr("Delete local model")
        message: qsTr("Are you sure to delete: \"%1\"? This action cannot be undone.").arg(rowModel.name)
        shown: rowModel.showDeleteAlert
        onClosed: rowModel.showDeleteAlert = false
        buttons: [
            { text: qsTr("Cancel"), role: "cancel" },
            { text: qsTr("Confirm"), role: "destructive", action: function() { rowModel.confirmDelete() } }
        ]
    }
    AlertDialog {
        objectName: "downloadErrorAlert"
        title: qsTr("Download Error")
        message: rowModel.errorMessage.length > 0 ? rowModel.errorMessage
                                                   : qsTr("An unknown error occurred during download.")
        shown: rowModel.showErrorAlert
        onClosed: rowModel.dismissError()
        buttons: [{ text: qsTr("OK"), role: "cancel" }]
    }
    AlertDialog {
        objectName: "networkErrorAlert"
        title: qsTr("Network Connection Interrupted")
        message: rowModel.networkErrorMessage.length > 0 ? rowModel.networkErrorMessage
                 : qsTr("The download has been paused due to a network error. You can resume it later when the connection is restored.")
        shown: rowModel.showNetworkErrorAlert
        onClosed: rowModel.dismissNetworkError()
        buttons: [{ text: qsTr("OK"), role: "cancel" }]
    }
}

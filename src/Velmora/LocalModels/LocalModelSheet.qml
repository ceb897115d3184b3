import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Components
import Velmora.ProviderSettings
import Velmora.LocalModels

// The model browser: the known models and those already downloaded, or with
// a search text the hub's matching models, each as a download row. It starts
// afresh every time it opens.
Popup {
    id: root

    // The download manager acted on; the application's when null.
    property LocalModelDownloader downloader: null
    // The hub searched and asked for sizes; the setting's when empty.
    property url hub
    property bool lookUpSizes: true
    property int debounceMs: 500
    // Bind this instead of visible: open() and close() would break a binding.
    property bool shown: false
    readonly property LocalModelSheetModel sheet: sheetLoader.item

    signal dismissed()

    onShownChanged: shown ? open() : close()
    Component.onCompleted: if (shown) open()
    onClosed: root.dismissed()

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(520, parent ? parent.width - 48 : 520)
    modal: true
    focus: true
    padding: 0
    closePolicy: Popup.CloseOnEscape

    Overlay.modal: Rectangle { color: Theme.dark ? "#80000000" : "#33000000" }

    SheetFocus { popup: root; name: qsTr("Models") }

    background: Rectangle {
        radius: 12
        color: Theme.windowBackground
        border.width: 1
        border.color: Theme.controlBorderColor
    }

    // A new model each time the sheet opens: its search text and lists start again.
    Loader {
        id: sheetLoader
        active: root.opened || root.visible
        sourceComponent: LocalModelSheetModel {
            hub: root.hub
            debounceMs: root.debounceMs
            Component.onCompleted: {
                if (root.downloader)
                    downloader = root.downloader
                appear()
            }
        }
    }

    contentItem: ColumnLayout {
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 14
            spacing: 10
            InputField {
                id: search
                objectName: "modelSearchField"
                Layout.fillWidth: true
                placeholderText: qsTr("Search remote models")
                Accessible.name: qsTr("Search remote models")
                value: root.sheet ? root.sheet.keyword : ""
                onEdited: if (root.sheet) root.sheet.keyword = text
                leftPadding: 30
                SymbolImage {
                    anchors.left: parent.left
                    anchors.leftMargin: 10
                    anchors.verticalCenter: parent.verticalCenter
                    name: "magnifyingglass"
                    size: 13
                    color: Theme.textTertiary
                }
            }
            LinearButton {
                objectName: "closeModelSheet"
                text: qsTr("Close")
                Accessible.name: qsTr("Close")
                insetHeight: 4
                insetWidth: 14
                onClicked: root.close()
            }
        }

        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.separator }

        Item {
            id: body
            Layout.fillWidth: true
            implicitHeight: 300

            readonly property bool loading: root.sheet ? root.sheet.isLoading : false
            readonly property string error: root.sheet ? root.sheet.searchError : ""
            readonly property int count: root.sheet ? root.sheet.rows.count : 0

            ListView {
                id: list
                objectName: "modelList"
                anchors.fill: parent
                visible: !body.loading && body.error.length === 0 && body.count > 0
                clip: true
                topMargin: 12
                bottomMargin: 12
                model: root.sheet ? root.sheet.rows : null
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}
                // The language models, then the vision-language ones: a card each.
                section.property: "modelType"
                section.delegate: Item {
                    required property string section
                    width: ListView.view.width
                    height: section === "vlm" && root.sheet && root.sheet.llmModels.count > 0 ? 16 : 0
                }
                delegate: Item {
                    id: entry
                    required property int index
                    required property string modelId
                    required property string modelType
                    readonly property bool firstOfGroup: index === 0
                        || ListView.previousSection !== ListView.section
                    readonly property bool lastOfGroup: index === list.count - 1
                        || ListView.nextSection !== ListView.section
                    width: ListView.view.width
                    height: modelRow.implicitHeight

                    CardSlice {
                        x: 14
                        width: parent.width - 28
                        height: parent.height
                        first: entry.firstOfGroup
                        last: entry.lastOfGroup
                    }
                    Rectangle {
                        visible: !entry.firstOfGroup
                        x: 26
                        width: parent.width - 40
                        height: 1
                        color: Theme.separator
                    }
                    LocalModelDownloadView {
                        id: modelRow
                        x: 26
                        width: parent.width - 52
                        modelId: entry.modelId
                        modelType: entry.modelType
                        downloader: root.downloader
                        hub: root.hub
                        lookUpSize: root.lookUpSizes
                    }
                }
            }

            Row {
                objectName: "loadingRow"
                anchors.centerIn: parent
                visible: body.loading
                spacing: 8
                BusyIndicator {
                    anchors.verticalCenter: parent.verticalCenter
                    running: body.loading
                    implicitWidth: 22
                    implicitHeight: 22
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr("Loading models...")
                    font: Theme.body
                    color: Theme.textSecondary
                }
            }

            Row {
                objectName: "searchErrorRow"
                anchors.centerIn: parent
                width: Math.min(implicitWidth, parent.width - 40)
                visible: !body.loading && body.error.length > 0
                spacing: 8
                SymbolImage {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "exclamationmark.triangle"
                    size: 16
                    color: Theme.warning
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, body.width - 64)
                    text: qsTr("Loading failed: %1").arg(body.error)
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: Theme.body
                    color: Theme.textSecondary
                }
            }

            Text {
                objectName: "noModelsText"
                anchors.centerIn: parent
                visible: !body.loading && body.error.length === 0 && body.count === 0
                text: qsTr("No models available.")
                font: Theme.body
                color: Theme.textSecondary
            }
        }
    }
}

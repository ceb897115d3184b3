import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Components
import Velmora.Sheets
import Velmora.ChatScreen
import Velmora.ImageGeneration

// Text to image: the stored generations on the left, oldest at the top and
// the newest at the bottom, older pages coming in as the list is scrolled up;
// the prompt panel on the right.
Item {
    id: root

    TrackScreen { name: "ImageGenerationScreen" }

    property ImageGenerationViewModel viewModel: ImageGenerationViewModel {}
    property ImageGenerationPanelModel panelModel: ImageGenerationPanelModel {}
    property string errorSource
    property string errorMessage
    property bool showError: false
    property string notice
    // No older page is asked for before the first one is shown and scrolled to.
    property bool firstLoading: true

    implicitWidth: 960
    implicitHeight: 720

    function generate(prompt, model, providerId) {
        root.notice = ""
        root.viewModel.startGeneration(prompt, model, providerId)
    }

    Component.onCompleted: {
        root.viewModel.loadLatestMessages()
        history.positionViewAtEnd()
        settle.start()
    }
    Timer { id: settle; interval: 300; onTriggered: { history.positionViewAtEnd(); root.firstLoading = false } }

    Connections {
        target: root.viewModel
        function onErrorOccurred(source, message) {
            root.errorSource = source
            root.errorMessage = message
            root.showError = true
        }
        function onInsufficientQuota() { GlobalSheet.show(GlobalSheet.InsufficientQuota) }
        function onNoService() { root.notice = qsTr("No service found: no provider you set up can make images with this model.") }
        function onGenerated() { Qt.callLater(history.positionViewAtEnd) }
    }

    Rectangle { anchors.fill: parent; color: Theme.windowBackground }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            ListView {
                id: history
                objectName: "history"
                anchors.fill: parent
                clip: true
                spacing: 20
                cacheBuffer: 600
                // Rows that scroll out are kept and filled with the rows that scroll in.
                reuseItems: true
                boundsBehavior: Flickable.StopAtBounds
                model: root.viewModel
                header: Item { height: 10 }
                footer: Item { height: 20 }
                ScrollBar.vertical: ScrollBar {}

                // Older rows come in a few rows before the top is reached: the list
                // lays rows inserted above the rows it holds out above them (its
                // origin moves up), so nothing in view moves and nothing is laid
                // out anew. Reached at once (a jump to the top), the rows in view
                // are put back where they were.
                onContentYChanged: maybeLoadOlder()
                function maybeLoadOlder() {
                    if (root.firstLoading || !root.viewModel.canLoadPrevious)
                        return
                    const first = indexAt(10, contentY + 10)
                    if (contentY - originY > 200) {
                        if (first >= 3 && first <= 10)
                            root.viewModel.loadPreviousMessages()
                        return
                    }
                    const before = first >= 0 ? itemAtIndex(first) : null
                    const offset = before ? before.y - contentY : 0
                    const came = root.viewModel.loadPreviousMessages()
                    if (came > 0 && first >= 0) {
                        forceLayout()
                        positionViewAtIndex(first + came, ListView.Beginning)
                        contentY -= offset
                    }
                }

                delegate: Loader {
                    id: rowLoader
                    required property int index
                    required property string kind
                    required property string prompt
                    required property string model
                    required property date date
                    required property var urls
                    required property int revision
                    required property int rowKey
                    width: ListView.view.width
                    sourceComponent: kind === "user" ? userRow : kind === "files" ? filesRow : kind === "urls" ? urlsRow : null
                    height: item ? item.implicitHeight + 10 : 0

                    // The loader sizes its row to its own width: a row that keeps a
                    // margin of its own stands inside an item of that width.
                    Component {
                        id: userRow
                        Item {
                            implicitHeight: user.implicitHeight
                            UserMessageView {
                                id: user
                                y: 5
                                x: 20
                                width: parent.width - 40
                                content: rowLoader.prompt
                                onDeleteRequested: root.viewModel.deleteRow(rowLoader.index)
                            }
                        }
                    }
                    Component {
                        id: filesRow
                        FileImageMessageView {
                            id: filesView
                            y: 5
                            model: rowLoader.model
                            prompt: rowLoader.prompt
                            date: rowLoader.date
                            // By key: rows coming in above change the index, not the files.
                            imageFiles: { rowLoader.revision; return root.viewModel.filesOfKey(rowLoader.rowKey, filesView) }
                            onDeleteRequested: (files, removesAll) => root.viewModel.deleteFiles(rowLoader.index, files, removesAll)
                        }
                    }
                    Component {
                        id: urlsRow
                        ImageItemView {
                            y: 5
                            viewModel: root.viewModel
                            row: rowLoader.index
                            urls: rowLoader.urls
                            model: rowLoader.model
                            prompt: rowLoader.prompt
                            date: rowLoader.date
                        }
                    }
                }
            }

            Column {
                objectName: "emptyState"
                visible: history.count === 0
                anchors.centerIn: parent
                spacing: 8
                SymbolImage { anchors.horizontalCenter: parent.horizontalCenter; name: "photo"; size: 40; color: Theme.textQuaternary }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: qsTr("Your generated images will appear here.")
                    font: Theme.body
                    color: Theme.textTertiary
                }
            }

            Rectangle {
                objectName: "notice"
                visible: root.notice.length > 0
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 20
                width: Math.min(noticeText.implicitWidth + 32, parent.width - 40)
                height: noticeText.implicitHeight + 20
                radius: 8
                color: Theme.secondaryBackground
                border.width: 1
                border.color: Theme.controlBorderColor
                Text {
                    id: noticeText
                    anchors.centerIn: parent
                    width: parent.width - 32
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignHCenter
                    text: root.notice
                    textFormat: Text.PlainText
                    font: Theme.callout
                    color: Theme.textPrimary
                }
                // A click, or a press through the accessibility bus, dismisses it.
                // In the Tab order; Space and Return press it.
                activeFocusOnTab: true
                Accessible.role: Accessible.Button
                Accessible.name: root.notice
                Accessible.onPressAction: root.notice = ""
                TapHandler { onTapped: root.notice = "" }
            }
        }

        Rectangle { Layout.fillHeight: true; Layout.preferredWidth: 1; color: Theme.controlBorderColor }

        ImageGenerationPanelView {
            objectName: "panel"
            Layout.fillHeight: true
            Layout.preferredWidth: 220
            panel: root.panelModel
            isGenerating: root.viewModel.sending
            onGenerate: (prompt, model, providerId) => root.generate(prompt, model, providerId)
        }
    }

    AlertDialog {
        objectName: "errorAlert"
        shown: root.showError
        title: root.errorSource.length === 0 ? qsTr("Error") : qsTr("Error from %1").arg(root.errorSource)
        message: root.errorMessage
        onClosed: root.showError = false
    }
}
